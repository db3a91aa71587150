#include "platform/terminal/InputFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/terminal/Signals.h"

TLineFile::TLineFile(const std::filesystem::path& Path) : FHandle(::open(Path.c_str(), O_RDONLY | O_CLOEXEC)) {}

TLineReadResult TLineFile::ReadLine(std::string& Line)
{
    return Opened() ? ReadLineFrom(FHandle.Get(), Line) : lrFailed;
}

bool ReadAllOfStandardInput(TSecretBytes& Out)
{
    TSecretBytes Bytes;
    constexpr std::size_t Step = 64 * 1024;
    for (;;) {
        if (InterruptRequested())
            return false;
        if (Bytes.Capacity() - Bytes.Size() < Step)
            Bytes.Reserve(Bytes.Capacity() * 2 + Step);
        const std::size_t At = Bytes.Size();
        Bytes.Resize(At + Step);
        const ssize_t Got = ::read(STDIN_FILENO, Bytes.Data() + At, Step);
        if (Got < 0) {
            Bytes.Resize(At);
            if (errno == EINTR)
                continue;
            return false;
        }
        Bytes.Resize(At + static_cast<std::size_t>(Got));
        if (Got == 0)
            break;
    }
    Out = std::move(Bytes);
    return true;
}
