#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/TextEncoding.h"

// Where a decoder's text goes, in pieces: Put(Text, LineEnds), LineEnds when a line ends after Text.
// A piece may view the decoded text itself.
class TTextSink
{
public:
    virtual void Put(std::string_view Text, bool LineEnds) = 0;

protected:
    ~TTextSink() = default;
};

// A text converted piece by piece, as its decoding says, to UTF-8 lines: the mark is dropped, CR LF, LF
// and CR each end a line, the last line is ended too, each malformed UTF-8 byte becomes U+FFFD, an odd
// last byte of UTF-16 is dropped. The text's own bytes go on as they are where they need no conversion.
// Nothing more than a bounded buffer is held, whatever the size of a piece.
class TTextDecoder
{
public:
    enum TForm {
        // Line by line, no line end in any Text; a lone UTF-16 surrogate keeps its own 3-byte form, so
        // that the text comes back unchanged (the form the line list keeps).
        dfLines,
        // Strict UTF-8 for output, in long runs: LF ends lines within a Text too; a lone surrogate
        // becomes U+FFFD.
        dfOutput,
    };

    TTextDecoder(const TTextDecoding& Decoding, TTextSink& Sink, TForm Form);
    ~TTextDecoder();
    TTextDecoder(const TTextDecoder&) = delete;
    TTextDecoder& operator=(const TTextDecoder&) = delete;

    // The pieces in order.
    void Add(std::string_view Piece);
    void Add(std::span<const uint8_t> Piece) { Add({reinterpret_cast<const char*>(Piece.data()), Piece.size()}); }
    // Ends the last line; the decoder takes no more pieces.
    void Finish();

private:
    bool Wide() const { return FDecoding.Encoding == teUtf16LE || FDecoding.Encoding == teUtf16BE; }
    void AddBytes(std::string_view Bytes);
    void ConvertSegment(std::string_view Segment, bool LineEnds);
    void ConvertSlice(std::string_view Slice, bool LineEnds);
    void AddUnits(std::string_view Bytes);
    void TakeUnit(char16_t Unit);
    void FlushUnits(bool LineEnds);
    void EndLine();
    void Spill();
    void Drain();

    TTextSink& FSink;
    TTextDecoding FDecoding;
    TForm FForm;
    std::size_t FMarkLeft;  // bytes of the mark still to drop
    bool FAfterCr = false;  // a CR ended the last line: an LF right after it belongs to it
    bool FLineOpen = false; // text since the last line end
    std::string FCarry;     // UTF-8 sequence or odd UTF-16 byte cut by the end of a piece
    std::u16string FUnits;  // UTF-16 units of the current stretch: the first FUnitCount
    std::size_t FUnitCount = 0;
    std::string FConverted; // output waiting for the sink
};
