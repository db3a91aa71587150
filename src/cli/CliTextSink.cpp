/*
 * Turns decrypted bytes that arrive in pieces of any size into UTF-8 lines ending in LF. The first
 * Write settles the encoding, and each Write then decodes its piece and emits the result.
 * Characters and line ends may be split between pieces, so unfinished bytes, a waiting high
 * surrogate and a preceding CR are kept from one call to the next. Finish has to follow the last
 * Write, to put out what is still held and end the last line.
 */
#include "cli/CliTextSink.h"

#include <string_view>

#include "platform/memory/SecureWipe.h"
#include "util/AnsiCodePage.h"
#include "util/Unicode.h"

// Both buffers can still hold decrypted text.
TCliTextSink::~TCliTextSink()
{
    WipeSecret(FTail);
    WipeSecret(FLine);
}

// Removes a byte order mark from the caller's view, so that it is not written as text. The choice
// is made once and holds for all later pieces.
void TCliTextSink::Decide(std::string_view& Piece)
{
    if (Piece.starts_with("\xEF\xBB\xBF")) {
        Piece.remove_prefix(3);
        FEncoding = enUtf8;
    } else if (Piece.starts_with("\xFF\xFE")) {
        Piece.remove_prefix(2);
        FEncoding = enUtf16LE;
    } else if (Piece.starts_with("\xFE\xFF")) {
        Piece.remove_prefix(2);
        FEncoding = enUtf16BE;
    } else {
        // A piece may end inside a character that the next one completes.
        FEncoding = IsValidUtf8(Piece.substr(0, Piece.size() - IncompleteUtf8Tail(Piece))) ? enUtf8 : enAnsi;
    }
}

void TCliTextSink::Decode(std::string_view Piece, std::string& Utf8)
{
    switch (FEncoding) {
    case enUtf8: {
        FTail.append(Piece);
        // If a piece ends after C3 of C3 A9, C3 stays in FTail until A9 arrives.
        const std::size_t Whole = FTail.size() - IncompleteUtf8Tail(FTail);
        AppendUtf8Replacing(Utf8, std::string_view(FTail).substr(0, Whole));
        FTail.erase(0, Whole);
        break;
    }
    case enUtf16LE:
    case enUtf16BE: {
        FTail.append(Piece);
        std::u16string Units;
        if (FHighSurrogate != 0)
            Units.push_back(FHighSurrogate);
        FHighSurrogate = 0;
        std::size_t At = 0;
        // An odd last byte waits for its partner: 41 00 42 gives one unit and keeps 42.
        for (; At + 1 < FTail.size(); At += 2) {
            const auto First = static_cast<uint8_t>(FTail[At]);
            const auto Second = static_cast<uint8_t>(FTail[At + 1]);
            // The bytes 3D D8 give D83D in little-endian order and 3DD8 in big-endian.
            Units.push_back(static_cast<char16_t>(FEncoding == enUtf16LE ? First | Second << 8 : First << 8 | Second));
        }
        FTail.erase(0, At);
        // Converted alone, half a pair would be lost as a character, so it waits to lead the next
        // piece's units.
        if (!Units.empty() && IsHighSurrogate(Units.back())) {
            FHighSurrogate = Units.back();
            Units.pop_back();
        }
        Utf8 += StringToUtf8(Units);
        WipeSecret(Units);
        break;
    }
    default:
        AppendAnsiAsUtf8(Utf8, Piece);
        break;
    }
}

bool TCliTextSink::Emit(const std::string& Utf8)
{
    FLine.resize(0);
    for (const char Byte : Utf8) {
        // The CR has already gone out as LF, so "a\r\n" becomes "a\n", even when the pair is split
        // between two calls. A lone CR also becomes LF.
        if (Byte == '\n' && FAfterCr) {
            FAfterCr = false;
            continue;
        }
        FAfterCr = Byte == '\r';
        FLine += FAfterCr ? '\n' : Byte;
        FAtLineStart = FLine.back() == '\n';
    }
    FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
    return static_cast<bool>(FOut);
}

bool TCliTextSink::Write(const uint8_t* Data, std::size_t Size)
{
    std::string_view Piece(reinterpret_cast<const char*>(Data), Size);
    if (FEncoding == enUndecided)
        Decide(Piece);
    std::string Utf8;
    Decode(Piece, Utf8);
    const bool Written = Emit(Utf8);
    WipeSecret(Utf8);
    return Written;
}

bool TCliTextSink::Finish()
{
    std::string Rest;
    if (FEncoding == enUtf8)
        AppendUtf8Replacing(Rest, FTail);
    // A high surrogate whose partner never came becomes U+FFFD.
    if (FHighSurrogate != 0)
        Rest += "\xEF\xBF\xBD";
    FTail.clear();
    FHighSurrogate = 0;
    if (!Rest.empty() || !FAtLineStart) {
        if (!Emit(Rest))
            return false;
        if (!FAtLineStart)
            FOut.put('\n');
    }
    WipeSecret(Rest);
    FOut.flush();
    return static_cast<bool>(FOut);
}
