#include "platform/terminal/Terminal.h"

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/Signals.h"

namespace {

// The controlling terminal, opened for one question and closed again.
class TTerminalHandle
{
public:
    TTerminalHandle() : FFd(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~TTerminalHandle()
    {
        if (FFd >= 0)
            close(FFd);
    }
    TTerminalHandle(const TTerminalHandle&) = delete;
    TTerminalHandle& operator=(const TTerminalHandle&) = delete;

    int Fd() const { return FFd; }

private:
    int FFd;
};

// Echo off for the life of the object; the saved settings come back in the destructor.
class TEchoOff
{
public:
    explicit TEchoOff(int Fd) : FFd(Fd)
    {
        if (tcgetattr(FFd, &FSaved) != 0)
            return;
        termios Quiet = FSaved;
        Quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        Quiet.c_lflag |= ICANON | ISIG;
        FActive = tcsetattr(FFd, TCSAFLUSH, &Quiet) == 0;
    }
    ~TEchoOff()
    {
        if (FActive)
            tcsetattr(FFd, TCSANOW, &FSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

    bool Active() const { return FActive; }

private:
    int FFd;
    termios FSaved = {};
    bool FActive = false;
};

void WriteAll(int Fd, const std::string& Text)
{
    std::size_t Done = 0;
    while (Done < Text.size()) {
        ssize_t Written = write(Fd, Text.data() + Done, Text.size() - Done);
        if (Written < 0 && errno == EINTR && !InterruptRequested())
            continue;
        if (Written <= 0)
            return;
        Done += static_cast<std::size_t>(Written);
    }
}

// Reads up to the first LF. Line's buffer is reserved up front so that no copy of a secret is left
// behind in freed memory by a reallocation.
TLineReadResult ReadLine(int Fd, std::string& Line)
{
    Line.clear();
    Line.reserve(MaxSecretLineBytes + 1);
    bool AnyByte = false;
    for (;;) {
        if (InterruptRequested())
            return lrInterrupted;
        char Byte = 0;
        ssize_t Got = read(Fd, &Byte, 1);
        if (Got < 0) {
            if (errno == EINTR) {
                if (InterruptRequested())
                    return lrInterrupted;
                continue;
            }
            return lrFailed;
        }
        if (Got == 0)
            break;
        AnyByte = true;
        if (Byte == '\n')
            break;
        if (Line.size() == MaxSecretLineBytes)
            return lrTooLong;
        Line.push_back(Byte);
    }
    if (!AnyByte)
        return lrEndOfInput;
    if (!Line.empty() && Line.back() == '\r')
        Line.pop_back();
    return lrOk;
}

} // namespace

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

TLineReadResult ReadSecretFromTerminal(const std::string& Prompt, std::string& Line)
{
    TTerminalHandle Terminal;
    if (Terminal.Fd() < 0)
        return lrNoTerminal;
    TLineReadResult Result;
    {
        TEchoOff Quiet(Terminal.Fd());
        if (!Quiet.Active())
            return lrNoTerminal;
        WriteAll(Terminal.Fd(), Prompt);
        Result = ReadLine(Terminal.Fd(), Line);
    }
    // The Enter key was not echoed; move on to a fresh line ourselves.
    WriteAll(Terminal.Fd(), "\n");
    return Result;
}

TLineReadResult ReadLineFromStandardInput(std::string& Line)
{
    return ReadLine(STDIN_FILENO, Line);
}
