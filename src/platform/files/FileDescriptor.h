#pragma once

#include <cerrno>

// An open file descriptor that this object alone closes, on every path.
class TFileDescriptor
{
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int Descriptor) noexcept : FDescriptor(Descriptor) {}
    ~TFileDescriptor() { (void)Close(); }
    TFileDescriptor(TFileDescriptor&& Other) noexcept;
    TFileDescriptor& operator=(TFileDescriptor&& Other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return FDescriptor; }
    bool Valid() const { return FDescriptor >= 0; }
    // Closes now. False when close reported an error: data written may not have reached the file.
    // The descriptor is gone either way (retrying a close on Linux could close somebody else's file).
    [[nodiscard]] bool Close() noexcept;
    // Gives the descriptor up without closing it; the caller owns it now.
    [[nodiscard]] int Release() noexcept
    {
        const int Descriptor = FDescriptor;
        FDescriptor = -1;
        return Descriptor;
    }

private:
    int FDescriptor = -1;
};

// Calls Call again while it fails with EINTR (a signal arrived before anything was done); its last result.
template <typename TCall> auto RetryOnInterrupt(TCall Call)
{
    auto Result = Call();
    while (Result == -1 && errno == EINTR)
        Result = Call();
    return Result;
}
