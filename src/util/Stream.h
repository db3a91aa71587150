#pragma once

#include <cstdint>
#include <stdexcept>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// Raised by streams for failures that are not a plain short read or write (an I/O error, a bad seek).
class EStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A readable, writable, seekable byte stream with 64-bit size and position.
// Read and Write return how many bytes they moved; fewer than asked is a short read or write,
// not an exception. ReadBuffer and WriteBuffer raise EStreamError when they cannot move all bytes.
class TStream
{
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual int64_t GetSize() = 0;
    virtual void SetSize(int64_t NewSize) = 0;

    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Position) { Seek(Position, soBeginning); }

    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);

protected:
    // The position a seek asks for; raises EStreamError for one before the start. In line, since the
    // block loops place their source after every block.
    static int64_t SeekTarget(int64_t Offset, TSeekOrigin Origin, int64_t Position, int64_t Size)
    {
        const int64_t Base = Origin == soCurrent ? Position : Origin == soEnd ? Size : 0;
        if (Base + Offset < 0)
            RaiseSeekBeforeStart();
        return Base + Offset;
    }

private:
    [[noreturn]] static void RaiseSeekBeforeStart();
};
