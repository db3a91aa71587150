#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/MemoryStream.h"

// A memory stream filled with Bytes, positioned at its start.
inline void Fill(TMemoryStream& Stream, const std::string& Bytes)
{
    Stream.SetSize(0);
    Stream.SetPosition(0);
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Stream.SetPosition(0);
}

inline std::string Contents(TMemoryStream& Stream)
{
    return std::string(reinterpret_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.GetSize()));
}

// A destination that takes only Capacity bytes in all, like a disk that fills up; later writes are
// short. With Raise set, the write that runs out raises instead.
class TFillingStream : public TMemoryStream
{
public:
    explicit TFillingStream(int64_t Capacity, bool Raise = false) : FCapacity(Capacity), FRaise(Raise) {}

    int64_t Write(const void* Buffer, int64_t Count) override
    {
        const int64_t Room = FCapacity - GetSize();
        if (Count > Room && FRaise)
            throw EStreamError("device full");
        return TMemoryStream::Write(Buffer, std::min(Count, std::max<int64_t>(Room, 0)));
    }

private:
    int64_t FCapacity;
    bool FRaise;
};

// A source whose reported size can exceed what it holds, to reach the 32-bit limits without memory.
class THugeSource : public TMemoryStream
{
public:
    explicit THugeSource(int64_t ReportedSize) : FReportedSize(ReportedSize) {}
    int64_t GetSize() override { return FReportedSize; }
    int64_t Read(void* Buffer, int64_t Count) override
    {
        ++Reads;
        return TMemoryStream::Read(Buffer, Count);
    }
    int Reads = 0;

private:
    int64_t FReportedSize;
};

// A stream that reports Size bytes and yields Start, then zeros, but only its first Yields bytes in all:
// enough to tell whether a transform began, without the time or memory of its size.
class TZeroStream : public TStream
{
public:
    TZeroStream(int64_t Size, std::string Start, int64_t Yields)
        : FSize(Size), FStart(std::move(Start)), FYields(Yields)
    {
    }
    int64_t Read(void* Buffer, int64_t Count) override
    {
        const int64_t Given = std::max<int64_t>(0, std::min({Count, FSize - FPosition, FYields - FPosition}));
        auto* Out = static_cast<char*>(Buffer);
        for (int64_t I = 0; I < Given; ++I) {
            const int64_t At = FPosition + I;
            Out[I] = At < static_cast<int64_t>(FStart.size()) ? FStart[static_cast<size_t>(At)] : '\0';
        }
        FPosition += Given;
        return Given;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        FPosition = SeekTarget(Offset, Origin, FPosition, FSize);
        return FPosition;
    }
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t) override {}

private:
    int64_t FSize;
    std::string FStart;
    int64_t FYields;
    int64_t FPosition = 0;
};
