#include "util/TextDecoder.h"

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/memory/SecureWipe.h"
#include "util/AnsiCodePage.h"
#include "util/Unicode.h"

namespace {

// Bytes converted at once within a long line, and UTF-16 units likewise: at most three bytes each out.
constexpr std::size_t SliceBytes = 16 * 1024;
constexpr std::size_t UnitBatch = 16 * 1024;
// The buffer goes to the sink once it holds this much; its room is made once, so that it never moves
// and leaves no copy of the text behind.
constexpr std::size_t SpillBytes = 64 * 1024;
constexpr std::size_t BufferRoom = SpillBytes + 3 * SliceBytes + 64;

// A bit for each CR or LF among the Count (at most 64) bytes at Data, the first byte in the lowest bit.
uint64_t LineEndMask(const char* Data, std::size_t Count)
{
    uint64_t Mask = 0;
    std::size_t Index = 0;
#ifdef __SSE2__
    const __m128i Lf = _mm_set1_epi8('\n');
    const __m128i Cr = _mm_set1_epi8('\r');
    for (; Index + 16 <= Count; Index += 16) {
        const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + Index));
        const auto Found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(Chunk, Lf), _mm_cmpeq_epi8(Chunk, Cr))));
        Mask |= uint64_t(Found) << Index;
    }
#endif
    for (; Index < Count; ++Index)
        if (Data[Index] == '\n' || Data[Index] == '\r')
            Mask |= uint64_t(1) << Index;
    return Mask;
}

template <typename TChar> void WipeAll(std::basic_string<TChar>& Text)
{
    Text.resize(Text.capacity());
    WipeSecret(Text);
}

} // namespace

TTextDecoder::TTextDecoder(const TTextDecoding& Decoding, TTextSink& Sink, TForm Form)
    : FSink(Sink), FDecoding(Decoding), FForm(Form), FMarkLeft(Decoding.MarkSize)
{
    FConverted.reserve(BufferRoom);
    if (Wide())
        FUnits.resize(UnitBatch);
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
        EndLine();
    FLineOpen = false;
    Drain();
}

// Bytes in an 8-bit form. For output only a CR needs a look (an LF stays in the text; a CR becomes one
// unless an LF follows it); line by line, the line ends of 64 bytes are found at once and then taken
// bit by bit, so that a line costs about one step whatever its length.
void TTextDecoder::AddBytes(std::string_view Bytes)
{
    if (Bytes.empty())
        return;
    FLineOpen = Bytes.back() != '\r' && Bytes.back() != '\n';
    if (FAfterCr && Bytes.front() == '\n')
        Bytes.remove_prefix(1);
    FAfterCr = false;
    std::size_t Begin = 0;
    // Well-formed UTF-8 goes on as it is.
    const auto Segment = [this](std::string_view Text, bool LineEnds) {
        if (FDecoding.WellFormed)
            FSink.Put(Text, LineEnds);
        else
            ConvertSegment(Text, LineEnds);
    };
    const auto EndAt = [&](std::size_t End) {
        Segment(Bytes.substr(Begin, End - Begin), true);
        Begin = End + 1;
        if (Bytes[End] != '\r')
            return;
        if (Begin == Bytes.size())
            FAfterCr = true;
        else if (Bytes[Begin] == '\n')
            ++Begin;
    };
    if (FForm == dfOutput) {
        for (std::size_t Cr; (Cr = Bytes.find('\r', Begin)) != std::string_view::npos;)
            EndAt(Cr);
    } else {
        for (std::size_t Base = 0; Base < Bytes.size(); Base += 64) {
            const std::size_t Count = std::min<std::size_t>(64, Bytes.size() - Base);
            for (uint64_t Ends = LineEndMask(Bytes.data() + Base, Count); Ends != 0; Ends &= Ends - 1) {
                const std::size_t End = Base + std::countr_zero(Ends);
                if (End >= Begin) // else the LF of a CR LF
                    EndAt(End);
            }
        }
    }
    if (Begin < Bytes.size())
        Segment(Bytes.substr(Begin), false);
}

// A stretch up to a line end (LineEnds) or the piece's end, to be converted.
void TTextDecoder::ConvertSegment(std::string_view Segment, bool LineEnds)
{
    for (; Segment.size() > SliceBytes; Segment.remove_prefix(SliceBytes))
        ConvertSlice(Segment.substr(0, SliceBytes), false);
    ConvertSlice(Segment, LineEnds);
    if (LineEnds)
        EndLine();
}

// Part of a stretch; LineEnds when it is the stretch's end and a line end follows, which also ends a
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
    for (; Index + 1 < Bytes.size(); Index += 2) {
        const char16_t Unit = UnitOf(Bytes[Index], Bytes[Index + 1]);
        if (Unit == u'\r' || Unit == u'\n' || FAfterCr || FUnitCount == UnitBatch) {
            TakeUnit(Unit);
            continue;
        }
        FUnits[FUnitCount++] = Unit;
        FLineOpen = true;
    }
    if (Index < Bytes.size())
        FCarry.assign(1, Bytes[Index]);
    FlushUnits(false);
}

// A unit where it may end a line, follow a CR or find the batch full.
void TTextDecoder::TakeUnit(char16_t Unit)
{
    const bool WasAfterCr = FAfterCr;
    FAfterCr = false;
    if (Unit == u'\n' && WasAfterCr)
        return;
    if (Unit == u'\r' || Unit == u'\n') {
        FlushUnits(true);
        EndLine();
        FAfterCr = Unit == u'\r';
        FLineOpen = false;
        return;
    }
    if (FUnitCount == UnitBatch)
        FlushUnits(false);
    FUnits[FUnitCount++] = Unit;
    FLineOpen = true;
}

// The units so far as UTF-8. Unless the line or text ended, a high surrogate at the end waits for the
// unit after it.
void TTextDecoder::FlushUnits(bool LineEnds)
{
    std::size_t Count = FUnitCount;
    if (!LineEnds && Count > 0 && IsHighSurrogate(FUnits[Count - 1]))
        --Count;
    if (Count == 0)
        return;
    const std::u16string_view Units(FUnits.data(), Count);
    const std::size_t Old = FConverted.size();
    AppendUtf16AsWtf8(FConverted, Units);
    if (FForm == dfOutput && HasSurrogateForms(std::string_view(FConverted).substr(Old))) {
        FConverted.resize(Old);
        std::string Strict = StringToUtf8(Units);
        FConverted += Strict;
        WipeAll(Strict);
    }
    // A high surrogate held back moves to the front.
    FUnitCount -= Count;
    if (FUnitCount > 0)
        FUnits[0] = FUnits[Count];
    Spill();
}

void TTextDecoder::EndLine()
{
    if (FForm == dfLines) {
        FSink.Put(FConverted, true);
        FConverted.clear();
    } else {
        FConverted += '\n';
        Spill();
    }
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
    FSink.Put(FConverted, false);
    FConverted.clear();
}
