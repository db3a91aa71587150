#include "util/TextDecoder.h"

#include <algorithm>

#include "platform/memory/SecureWipe.h"
#include "util/AnsiCodePage.h"
#include "util/Unicode.h"

namespace {

// A stretch of text at least this long goes to the sink as it is instead of through the buffer.
constexpr std::size_t DirectBytes = 16 * 1024;
// Bytes converted at once within a long line, and UTF-16 units likewise: at most three bytes each out.
constexpr std::size_t SliceBytes = 16 * 1024;
constexpr std::size_t UnitBatch = 16 * 1024;
// The buffer goes to the sink once it holds this much; its room is made once, so that it never moves
// and leaves no copy of the text behind.
constexpr std::size_t SpillBytes = 64 * 1024;
constexpr std::size_t BufferRoom = SpillBytes + 3 * SliceBytes + DirectBytes + 64;

template <typename TChar> void WipeAll(std::basic_string<TChar>& Text)
{
    Text.resize(Text.capacity());
    WipeSecret(Text);
}

} // namespace

TTextDecoder::TTextDecoder(const TTextDecoding& Decoding, TTextSink& Sink, TLoneSurrogates Surrogates)
    : FSink(Sink), FDecoding(Decoding), FSurrogates(Surrogates), FMarkLeft(Decoding.MarkSize)
{
    FConverted.reserve(BufferRoom);
    if (Wide())
        FUnits.reserve(UnitBatch + 1);
}

TTextDecoder::~TTextDecoder()
{
    WipeAll(FCarry);
    WipeAll(FUnits);
    WipeAll(FConverted);
}

void TTextDecoder::Add(std::string_view Piece)
{
    const std::size_t Mark = std::min(FMarkLeft, Piece.size());
    Piece.remove_prefix(Mark);
    FMarkLeft -= Mark;
    if (Wide())
        AddUnits(Piece);
    else
        AddBytes(Piece);
    Drain();
}

void TTextDecoder::Finish()
{
    if (Wide()) {
        FlushUnits(true); // an odd last byte forms no character and is dropped
    } else if (!FCarry.empty()) {
        AppendUtf8Replacing(FConverted, FCarry);
    }
    WipeSecret(FCarry);
    if (FLineOpen)
        FConverted += '\n';
    FLineOpen = false;
    Drain();
}

// Bytes in an 8-bit form: an LF stays as it is, a CR becomes one unless an LF follows it.
void TTextDecoder::AddBytes(std::string_view Bytes)
{
    if (Bytes.empty())
        return;
    FLineOpen = Bytes.back() != '\r' && Bytes.back() != '\n';
    if (FAfterCr && Bytes.front() == '\n')
        Bytes.remove_prefix(1);
    FAfterCr = false;
    while (!Bytes.empty()) {
        const std::size_t Cr = Bytes.find('\r');
        if (Cr == std::string_view::npos) {
            ConvertSegment(Bytes, false);
            return;
        }
        ConvertSegment(Bytes.substr(0, Cr), true);
        Bytes.remove_prefix(Cr + 1);
        if (Bytes.empty())
            FAfterCr = true;
        else if (Bytes.front() == '\n')
            Bytes.remove_prefix(1);
    }
}

// A stretch without CR; LineEnds when a CR ended it.
void TTextDecoder::ConvertSegment(std::string_view Segment, bool LineEnds)
{
    if (FDecoding.WellFormed) {
        if (Segment.size() >= DirectBytes) {
            Drain();
            FSink.Put(Segment);
        } else {
            FConverted.append(Segment);
        }
    } else {
        for (; Segment.size() > SliceBytes; Segment.remove_prefix(SliceBytes))
            ConvertSlice(Segment.substr(0, SliceBytes), false);
        ConvertSlice(Segment, LineEnds);
    }
    if (LineEnds)
        FConverted += '\n';
    Spill();
}

// Part of a stretch; LineEnds when it is the stretch's end and a CR ended it, which also ends a
// character cut before it.
void TTextDecoder::ConvertSlice(std::string_view Slice, bool LineEnds)
{
    if (FDecoding.Encoding == teAnsi) {
        AppendAnsiAsUtf8(FConverted, Slice);
    } else {
        std::string Joined;
        if (!FCarry.empty()) {
            Joined = FCarry;
            Joined.append(Slice);
            WipeSecret(FCarry);
            Slice = Joined;
        }
        const std::size_t Tail = LineEnds ? 0 : IncompleteUtf8Tail(Slice);
        AppendUtf8Replacing(FConverted, Slice.substr(0, Slice.size() - Tail));
        FCarry.assign(Slice.substr(Slice.size() - Tail));
        WipeAll(Joined);
    }
    Spill();
}

void TTextDecoder::AddUnits(std::string_view Bytes)
{
    const bool Little = FDecoding.Encoding == teUtf16LE;
    const auto UnitOf = [Little](char First, char Second) {
        const auto A = static_cast<uint8_t>(First);
        const auto B = static_cast<uint8_t>(Second);
        return static_cast<char16_t>(Little ? (A | (B << 8)) : ((A << 8) | B));
    };
    std::size_t Index = 0;
    if (!FCarry.empty() && !Bytes.empty()) {
        TakeUnit(UnitOf(FCarry[0], Bytes[0]));
        WipeSecret(FCarry);
        Index = 1;
    }
    for (; Index + 1 < Bytes.size(); Index += 2)
        TakeUnit(UnitOf(Bytes[Index], Bytes[Index + 1]));
    if (Index < Bytes.size())
        FCarry.assign(1, Bytes[Index]);
    FlushUnits(false);
}

void TTextDecoder::TakeUnit(char16_t Unit)
{
    const bool WasAfterCr = FAfterCr;
    FAfterCr = false;
    if (Unit == u'\n' && WasAfterCr)
        return;
    if (Unit == u'\r' || Unit == u'\n') {
        FlushUnits(true);
        FConverted += '\n';
        FAfterCr = Unit == u'\r';
        FLineOpen = false;
        Spill();
        return;
    }
    FUnits.push_back(Unit);
    FLineOpen = true;
    if (FUnits.size() >= UnitBatch)
        FlushUnits(false);
}

// The units so far as UTF-8. Unless the line or text ended, a high surrogate at the end waits for the
// unit after it.
void TTextDecoder::FlushUnits(bool LineEnds)
{
    std::size_t Count = FUnits.size();
    if (!LineEnds && Count > 0 && IsHighSurrogate(FUnits[Count - 1]))
        --Count;
    if (Count == 0)
        return;
    const std::u16string_view Units(FUnits.data(), Count);
    const std::size_t Old = FConverted.size();
    AppendUtf16AsWtf8(FConverted, Units);
    if (FSurrogates == lsReplaced && HasSurrogateForms(std::string_view(FConverted).substr(Old))) {
        FConverted.resize(Old);
        std::string Strict = StringToUtf8(Units);
        FConverted += Strict;
        WipeAll(Strict);
    }
    FUnits.erase(0, Count);
    Spill();
}

void TTextDecoder::Spill()
{
    if (FConverted.size() >= SpillBytes)
        Drain();
}

void TTextDecoder::Drain()
{
    if (FConverted.empty())
        return;
    // The buffer is wiped once, when the decoder ends.
    FSink.Put(FConverted);
    FConverted.clear();
}
