#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

// A container's plain text printed as UTF-8 piece by piece, as the pieces are verified, the way the
// command line prints a whole text: the encoding is decided once, from the first piece (a byte-order mark;
// else UTF-8 when that piece is UTF-8; else Windows-1252), line ends CR LF, CR and LF become LF, and a last
// line without an end gets one. A piece is a whole chunk of 64 KiB or the whole text, so for texts up to
// that size the decision is the same as for the whole text.
class TCliTextSink
{
public:
    explicit TCliTextSink(std::ostream& Out) : FOut(Out) {}
    ~TCliTextSink();
    TCliTextSink(const TCliTextSink&) = delete;
    TCliTextSink& operator=(const TCliTextSink&) = delete;

    // False when the output failed.
    bool Write(const uint8_t* Data, std::size_t Size);
    // Ends the text: a cut character and the missing last line end. False when the output failed.
    bool Finish();

private:
    enum TEncoding { enUndecided, enUtf8, enUtf16LE, enUtf16BE, enAnsi };
    void Decide(std::string_view& Piece);
    void Decode(std::string_view Piece, std::string& Utf8);
    bool Emit(const std::string& Utf8);

    std::ostream& FOut;
    TEncoding FEncoding = enUndecided;
    std::string FTail;           // bytes of a character that the next piece completes
    char16_t FHighSurrogate = 0; // UTF-16: the first half of a pair that the next piece completes
    bool FAfterCr = false;
    bool FAtLineStart = true;
    std::string FLine; // output in progress, wiped
};
