// Loading text into a list: the text goes through the one decoder (util/TextDecoder.h) line by line,
// and well-formed UTF-8 (the common case) is moved into place instead of copied.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/memory/MemoryPages.h"
#include "platform/memory/SecureWipe.h"
#include "util/LineEnds.h"
#include "util/Stream.h"
#include "util/StringList.h"
#include "util/TextDecoder.h"

namespace {

// Wipes all a scratch buffer ever held, its unused room included.
template <typename TChar> void WipeScratch(std::basic_string<TChar>& Scratch)
{
    Scratch.resize(Scratch.capacity());
    WipeSecret(Scratch);
}

size_t AsciiBytes(std::string_view Bytes)
{
    size_t Count = 0;
    for (const char Byte : Bytes)
        Count += static_cast<unsigned char>(Byte) < 0x80;
    return Count;
}

// The decoder's lines handed to Line(Part, Ends), Ends where a line ends after Part.
template <typename TLine> class TLineSink final : public TTextSink
{
public:
    explicit TLineSink(TLine& Line) : FLine(Line) {}
    void Put(std::string_view Text, bool LineEnds) override { FLine(Text, LineEnds); }

private:
    TLine& FLine;
};

template <typename TLine> void DecodeLines(std::string_view Bytes, const TTextDecoding& Decoding, TLine Line)
{
    TLineSink<TLine> Sink(Line);
    TTextDecoder Decoder(Decoding, Sink, TTextDecoder::dfLines);
    Decoder.Add(Bytes);
    Decoder.Finish();
}

// The lines of a whole text that needs no conversion, as the decoder finds them but without a call
// through the sink for each: Line(Begin, End).
template <typename TLine> void EachLineAsItIs(std::string_view Bytes, TLine Line)
{
    bool AfterCr = false;
    const size_t Rest = ForEachLine(Bytes, AfterCr, Line);
    if (Rest < Bytes.size())
        Line(Rest, Bytes.size());
}

} // namespace

void TStringList::LoadFromStream(TStream& Stream)
{
    std::string Copy;
    const int64_t Left = Stream.GetSize() - Stream.GetPosition();
    if (Left > 0) {
        Copy.resize(static_cast<size_t>(Left));
        Copy.resize(static_cast<size_t>(Stream.Read(Copy.data(), Left)));
    }
    TStringList Loaded;
    Loaded.LoadText(Copy, nullptr, 0);
    *this = std::move(Loaded);
    WipeScratch(Copy);
}

void TStringList::TakeText(TSecretBytes Memory, size_t Start, size_t Trusted)
{
    Start = std::min(Start, Memory.Size());
    const std::string_view Bytes(reinterpret_cast<const char*>(Memory.Data()) + Start, Memory.Size() - Start);
    TStringList Loaded;
    Loaded.LoadText(Bytes, &Memory, Trusted);
    *this = std::move(Loaded);
}

void TStringList::LoadText(std::string_view Bytes, TSecretBytes* Own, size_t Trusted)
{
    const TTextDecoding Decoding = DetectTextEncoding(Bytes, Trusted);
    if (Decoding.Encoding == teUtf16LE || Decoding.Encoding == teUtf16BE) {
        AppendLines(Bytes, Decoding);
        return;
    }
    const std::string_view Text = Bytes.substr(Decoding.MarkSize);
    const size_t TextBytes = ReserveLines(Text);
    if (Decoding.WellFormed && Own != nullptr) {
        TakeUtf8Lines(Text, *Own);
        return;
    }
    // A byte above 0x7F takes up to three bytes in UTF-8.
    ReserveText(Decoding.Encoding == teAnsi ? TextBytes + 2 * (Text.size() - AsciiBytes(Text)) : TextBytes);
    AppendLines(Bytes, Decoding);
}

void TStringList::AppendLines(std::string_view Bytes, const TTextDecoding& Decoding)
{
    DecodeLines(Bytes, Decoding, [&](std::string_view Part, bool Ends) {
        AppendText(Part);
        if (Ends)
            EndLine();
    });
}

size_t TStringList::ReserveLines(std::string_view Bytes)
{
    // A first pass counts lines and line-end bytes, so that each buffer is allocated once. Converting
    // moves no line end, so the bytes as they are tell.
    size_t Lines = 0;
    size_t TextBytes = 0;
    EachLineAsItIs(Bytes, [&](size_t Begin, size_t End) {
        ++Lines;
        TextBytes += End - Begin;
    });
    FEnds.reserve(Lines);
    AdviseLargeMemory(FEnds.data(), FEnds.capacity() * sizeof(uint32_t));
    return TextBytes;
}

void TStringList::TakeUtf8Lines(std::string_view Bytes, TSecretBytes& Own)
{
    // The lines move down over the line ends within the memory they are in.
    FText = std::move(Own);
    char* Data = reinterpret_cast<char*>(FText.Data());
    size_t Used = 0;
    EachLineAsItIs(Bytes, [&](size_t Begin, size_t End) {
        std::memmove(Data + Used, Bytes.data() + Begin, End - Begin);
        Used += End - Begin;
        EndLineAt(Used);
    });
    // The room behind the text, as large as the line ends were, still holds the text's last bytes:
    // wiped, and given back, for short lines it is much of the memory.
    const size_t Whole = FText.Size();
    FText.Resize(Used);
    ReleaseMemoryPages(Data + Used, Whole - Used);
}
