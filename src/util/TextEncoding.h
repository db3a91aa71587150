#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The encodings a decrypted text is read in. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE
// and is not part of the text. Without one the text is UTF-8 when all of it is well-formed, or when it
// is cut only inside its last character and the text before that shows UTF-8 of its own; anything else
// is Windows-1252. A text whose end is known to be damaged is judged by its intact beginning alone.
enum TTextEncoding { teAnsi, teUtf8, teUtf16LE, teUtf16BE };

// What a decoder needs to know before the first byte.
struct TTextDecoding
{
    TTextEncoding Encoding = teUtf8;
    std::size_t MarkSize = 0; // bytes of the byte-order mark, which are dropped
    bool WellFormed = false;  // UTF-8 known to be well-formed throughout: it passes as it is

    bool operator==(const TTextDecoding&) const = default;
};

// The rule above for a text that comes in pieces, none of which is kept: the pieces in order, then
// Result. Malformed bytes, or a cut sequence, are followed across piece borders.
class TTextEncodingScan
{
public:
    TTextEncodingScan() = default;
    ~TTextEncodingScan();
    TTextEncodingScan(const TTextEncodingScan&) = delete;
    TTextEncodingScan& operator=(const TTextEncodingScan&) = delete;

    void Add(std::string_view Piece);
    void Add(std::span<const uint8_t> Piece) { Add({reinterpret_cast<const char*>(Piece.data()), Piece.size()}); }
    // True once the rest of the text cannot change the answer (a mark, or bytes that are not UTF-8).
    bool Decided() const;
    // The decoding of all that was added. Damaged: what was added is the intact beginning of a longer
    // text, so a character cut at its end is the damage's and the rest of the text decides nothing.
    TTextDecoding Result(bool Damaged = false) const;

private:
    void Check(std::string_view Bytes);

    std::string FHead;  // the first bytes, up to the longest mark
    std::string FCarry; // a sequence the last piece ended inside
    bool FMalformed = false;
    bool FNonAscii = false; // a non-ASCII byte before the carry
};

// The decoding of a whole text. Trusted, when above 0 and below the text's size, is how many bytes from
// the start are known to be intact.
TTextDecoding DetectTextEncoding(std::string_view Bytes, std::size_t Trusted = 0);
