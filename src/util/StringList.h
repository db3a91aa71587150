#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/SecretBytes.h"
#include "util/String.h"

class TStream;
struct TTextDecoding;

// An ordered list of strings, each with an optional attached object that the list does not own.
// All lines share one buffer, one after the other, in the lossless UTF-8 form of AppendUtf16AsWtf8, with
// one 32-bit end offset per line: a long text costs about its own size and four bytes a line, and
// loading it allocates nothing per line. Editing lines other than the last moves the lines after them.
// The text may be decrypted: it is held as secret bytes, wiped before they go.
class TStringList
{
public:
    TStringList() = default;
    TStringList(const TStringList& Other);
    TStringList& operator=(const TStringList& Other);
    TStringList(TStringList&& Other) noexcept;
    TStringList& operator=(TStringList&& Other) noexcept;
    ~TStringList() = default;

    int Count() const { return static_cast<int>(FEnds.size()); }
    // Out-of-range indexes raise std::out_of_range.
    String operator[](int Index) const;
    // The line as the list keeps it: UTF-8, but a lone surrogate (only UTF-16 text holds one) keeps the
    // 3-byte form that strict UTF-8 refuses; HasSurrogateForms finds it.
    std::string_view Utf8(int Index) const;
    void Put(int Index, const String& Text);
    void* Objects(int Index) const;
    void PutObject(int Index, void* Object);

    int Add(const String& Text, void* Object = nullptr);
    void Insert(int Index, const String& Text, void* Object = nullptr);
    void Delete(int Index);
    void Clear();
    // First line equal to Text, ignoring letter case; -1 when there is none.
    int IndexOf(const String& Text) const;

    // Lines joined with LF (no line end after the last line).
    String Text() const;

    // Replaces the lines with the text of Stream from its current position, decoded and split into
    // lines as util/TextDecoder.h says.
    void LoadFromStream(TStream& Stream);
    // Loads the text of Memory from Start as LoadFromStream does, keeping Memory itself for the lines
    // where the text needs no conversion instead of holding a second copy. Trusted, when not 0, is how
    // many bytes from Start are known to be intact: only they decide the encoding of a text without a
    // byte-order mark, so that a damaged end cannot turn UTF-8 text into Windows-1252.
    void TakeText(TSecretBytes Memory, size_t Start, size_t Trusted = 0);

    // For a reader that moves the lines elsewhere in order and then drops the list: gives the memory of
    // the lines before Index back to the system as far as whole pages allow. Those lines read as empty
    // from then on, and the list is not to be edited any more.
    void ReleaseBefore(int Index);

private:
    void CheckIndex(int Index) const;
    uint64_t StartOf(int Index) const { return Index == 0 ? 0 : EndOf(Index - 1); }
    uint64_t EndOf(int Index) const;
    // Ends a line at the current end of the buffer, or at End.
    void EndLine() { EndLineAt(FText.Size()); }
    void EndLineAt(uint64_t End);
    // Replaces Removed lines from First by Inserted (one line, or none when InsertLine is false).
    void Splice(int First, int Removed, std::string_view Inserted, bool InsertLine);
    std::string_view View() const { return {reinterpret_cast<const char*>(FText.Data()), FText.Size()}; }
    void ReserveText(size_t Capacity);
    void AppendText(std::string_view Bytes);
    void ReplaceText(size_t Begin, size_t End, std::string_view Bytes);
    // Loads Bytes; Own is the memory that holds them when the list may take it over.
    void LoadText(std::string_view Bytes, TSecretBytes* Own, size_t Trusted);
    // The steps of LoadText. Any text through the decoder, appended line by line:
    void AppendLines(std::string_view Bytes, const TTextDecoding& Decoding);
    // For bytes after the mark: reserves room for the line ends; returns how many bytes the lines hold
    // without them.
    size_t ReserveLines(std::string_view Bytes);
    // Well-formed UTF-8 after the mark as it is, moved down within Own (which holds Bytes).
    void TakeUtf8Lines(std::string_view Bytes, TSecretBytes& Own);

    TSecretBytes FText;
    std::vector<uint32_t> FEnds; // low 32 bits of each line's end in FText
    std::vector<int> FWraps;     // for each further 4 GiB of FText, the first line that ends beyond it
    std::vector<void*> FObjects; // empty until a line gets an object
    int FReleased = 0;           // lines before this one read as empty
};
