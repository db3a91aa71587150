#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A bit for each CR or LF among the Count (at most 64) bytes at Data, the first byte in the lowest bit.
inline uint64_t LineEndMask(const char* Data, std::size_t Count)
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

// The lines of a text in bytes that end within Bytes, one piece of it: CR LF, LF and CR each end one.
// Line(Begin, End) for each; returns where the rest of the piece, a line still open, begins. AfterCr
// says that the piece before ended with a CR, whose LF may begin this one, and comes back for the next.
// The line ends of 64 bytes are found at once and then taken bit by bit, so that a line costs about one
// step whatever its length.
template <typename TLine> std::size_t ForEachLine(std::string_view Bytes, bool& AfterCr, TLine Line)
{
    std::size_t Begin = AfterCr && !Bytes.empty() && Bytes.front() == '\n' ? 1 : 0;
    if (!Bytes.empty())
        AfterCr = false;
    for (std::size_t Base = Begin; Base < Bytes.size(); Base += 64) {
        const std::size_t Count = std::min<std::size_t>(64, Bytes.size() - Base);
        for (uint64_t Ends = LineEndMask(Bytes.data() + Base, Count); Ends != 0; Ends &= Ends - 1) {
            const std::size_t End = Base + std::countr_zero(Ends);
            if (End < Begin)
                continue; // the LF of a CR LF
            Line(Begin, End);
            Begin = End + 1;
            if (Bytes[End] != '\r')
                continue;
            if (Begin == Bytes.size())
                AfterCr = true;
            else if (Bytes[Begin] == '\n')
                ++Begin;
        }
    }
    return Begin;
}
