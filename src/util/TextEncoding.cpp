#include "util/TextEncoding.h"

#include "platform/memory/SecureWipe.h"
#include "util/ByteOrderMarks.h"
#include "util/Unicode.h"

namespace {

bool IsContinuation(char Byte)
{
    const auto Value = static_cast<uint8_t>(Byte);
    return Value >= 0x80 && Value < 0xC0;
}

} // namespace

TTextEncodingScan::~TTextEncodingScan()
{
    FHead.resize(FHead.capacity());
    WipeSecret(FHead);
    FCarry.resize(FCarry.capacity());
    WipeSecret(FCarry);
}

void TTextEncodingScan::Add(std::string_view Piece)
{
    if (FHead.size() < Utf8Mark.size())
        FHead.append(Piece.substr(0, Utf8Mark.size() - FHead.size()));
    if (!FMalformed)
        Check(Piece);
}

// Each piece is checked as a whole but for the sequence its end cuts, which is completed with the
// first bytes of the next piece and checked on its own.
void TTextEncodingScan::Check(std::string_view Bytes)
{
    if (!FCarry.empty()) {
        size_t Taken = 0;
        while (Taken < Bytes.size() && Taken < 3 && IsContinuation(Bytes[Taken]))
            ++Taken;
        FCarry.append(Bytes.substr(0, Taken));
        Bytes.remove_prefix(Taken);
        if (Bytes.empty() && IncompleteUtf8Tail(FCarry) == FCarry.size())
            return;
        if (!IsValidUtf8(FCarry)) {
            FMalformed = true;
            return;
        }
        FNonAscii = true;
        WipeSecret(FCarry);
    }
    const size_t Tail = IncompleteUtf8Tail(Bytes);
    const std::string_view Whole = Bytes.substr(0, Bytes.size() - Tail);
    if (!IsValidUtf8(Whole)) {
        FMalformed = true;
        return;
    }
    if (!FNonAscii)
        FNonAscii = AsciiPrefixLength(Whole) < Whole.size();
    FCarry.assign(Bytes.substr(Whole.size()));
}

bool TTextEncodingScan::Decided() const
{
    if (FHead.size() < Utf8Mark.size())
        return false;
    return FMalformed || Result().MarkSize != 0;
}

TTextDecoding TTextEncodingScan::Result(bool Damaged) const
{
    const std::string_view Head = FHead;
    if (Head.starts_with(Utf8Mark))
        return {teUtf8, Utf8Mark.size(), false};
    if (Head.starts_with(Utf16LEMark))
        return {teUtf16LE, Utf16LEMark.size(), false};
    if (Head.starts_with(Utf16BEMark))
        return {teUtf16BE, Utf16BEMark.size(), false};
    if (FMalformed)
        return {teAnsi, 0, false};
    // The intact part is read as the UTF-8 it is, even where it is ASCII; each malformed byte after it
    // becomes U+FFFD.
    if (Damaged)
        return {teUtf8, 0, false};
    if (FCarry.empty())
        return {teUtf8, 0, true};
    // A decryption stopped or cut inside a character still shows the rest as the UTF-8 it is; only the
    // cut character becomes U+FFFD. Text before it must show UTF-8 of its own to count.
    return {FNonAscii ? teUtf8 : teAnsi, 0, false};
}

TTextDecoding DetectTextEncoding(std::string_view Bytes, std::size_t Trusted)
{
    const bool Damaged = Trusted > 0 && Trusted < Bytes.size();
    TTextEncodingScan Scan;
    Scan.Add(Damaged ? Bytes.substr(0, Trusted) : Bytes);
    TTextDecoding Decoding = Scan.Result(Damaged);
    // A mark, or damage that turned out harmless, still leaves text that may be taken as it is.
    if (Decoding.Encoding == teUtf8 && !Decoding.WellFormed && (Decoding.MarkSize != 0 || Damaged))
        Decoding.WellFormed = IsValidUtf8(Bytes.substr(Decoding.MarkSize));
    return Decoding;
}
