#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

// Decrypted text written out as UTF-8 piece by piece, byte for byte as the text list loads it and the
// command line printed it whole: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE and is dropped;
// without one the text is UTF-8 when all of it is well-formed (or only cut inside its last character),
// otherwise Windows-1252. Line ends (CR LF, LF, CR) become LF, and the last line ends with one too.
// Since the encoding of a text without a mark is known only at its end, a first pass over the pieces
// decides (TTextEncodingScan), and a second one converts (TTextWriter). Neither holds more than a piece.

enum TTextEncoding {
    teUtf8Bom,      // mark EF BB BF; malformed bytes become U+FFFD
    teUtf8,         // no mark, all well-formed
    teUtf8CutAtEnd, // no mark, well-formed but for a character cut at the end, which becomes U+FFFD
    teUtf8Damaged,  // no mark, well-formed in its intact part; malformed bytes after it become U+FFFD
    teAnsi,         // no mark, not UTF-8: Windows-1252
    teUtf16LE,      // mark FF FE
    teUtf16BE,      // mark FE FF
};

class TTextEncodingScan
{
public:
    TTextEncodingScan() = default;
    ~TTextEncodingScan();
    TTextEncodingScan(const TTextEncodingScan&) = delete;
    TTextEncodingScan& operator=(const TTextEncodingScan&) = delete;

    // The pieces in order.
    void Add(std::span<const uint8_t> Piece);
    // True once the rest of the text cannot change the answer (a mark, or bytes that are not UTF-8).
    bool Decided() const;
    // The encoding of all that was added.
    TTextEncoding Encoding() const;

private:
    void Check(std::string_view Bytes);

    std::string FHead;  // the first bytes, up to the longest mark
    std::string FCarry; // a sequence the last piece ended inside
    bool FMalformed = false;
    bool FNonAscii = false; // a non-ASCII byte before the carry
};

class TTextWriter
{
public:
    TTextWriter(std::ostream& Out, TTextEncoding Encoding);
    ~TTextWriter();
    TTextWriter(const TTextWriter&) = delete;
    TTextWriter& operator=(const TTextWriter&) = delete;

    // The pieces in order; false once writing failed.
    bool Add(std::span<const uint8_t> Piece);
    // Ends the last line and flushes; false when any write failed.
    bool Finish();

private:
    void AddBytes(std::string_view Bytes);
    void AddUnits(std::string_view Bytes);
    void EndLine();
    void ConvertSegment(std::string_view Segment, bool LineEnds);
    void FlushUnits(bool LineEnds);
    void Drain();

    std::ostream& FOut;
    TTextEncoding FEncoding;
    size_t FMarkLeft;       // bytes of the mark still to drop
    bool FAfterCr = false;  // a CR ended the last line: an LF right after it belongs to it
    bool FLineOpen = false; // text since the last line end
    std::string FCarry;     // UTF-8 sequence or odd UTF-16 byte cut by the end of a piece
    std::u16string FUnits;  // UTF-16 units of the current stretch
    std::string FConverted; // output waiting to be written
};
