#include "platform/terminal/Terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/files/FileDescriptor.h"
#include "platform/process/SignalInstall.h"
#include "platform/terminal/Signals.h"

namespace {

// The controlling terminal, opened for one question and closed again.
TFileDescriptor OpenTerminal()
{
    return TFileDescriptor(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
}

// Echo off for the life of the object; the saved settings come back in the destructor.
class TEchoOff
{
public:
    // Flush drops what was typed before the question, so that no earlier keys become the secret.
    TEchoOff(int Fd, bool Flush) : FFd(Fd)
    {
        if (tcgetattr(FFd, &FSaved) != 0)
            return;
        FQuiet = FSaved;
        FQuiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        FQuiet.c_lflag |= ICANON | ISIG;
        FActive = tcsetattr(FFd, Flush ? TCSAFLUSH : TCSANOW, &FQuiet) == 0;
    }
    // Echo off again, after a stop during which the shell may have set the terminal its own way.
    void Reapply() const
    {
        if (FActive)
            tcsetattr(FFd, TCSANOW, &FQuiet);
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
    termios FQuiet = {};
    bool FActive = false;
};

// Ctrl-\ and Ctrl-Z at a question without echo: the terminal is set back before the program quits or
// stops, as login tools do, and echo goes off again when it continues. The handlers only note the
// signal; the reader acts on it once the blocked read returns.
std::atomic<int> PromptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from a signal handler");

void OnPromptSignal(int Signal)
{
    PromptSignal.store(Signal);
}

// No SA_RESTART: the read must return.
struct TPromptSignals
{
    const TScopedSignalHandler Quit{SIGQUIT, OnPromptSignal, 0};
    const TScopedSignalHandler Stop{SIGTSTP, OnPromptSignal, 0};
    const TScopedSignalHandler Continue{SIGCONT, OnPromptSignal, 0};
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

// Waits until Fd has input or a signal arrives; false on a signal. The signals that end or pause a read
// are held back except while it waits, so that one arriving just before the wait cannot be missed: the
// wait itself lets them in, and the flags are looked at before every wait.
bool WaitForInput(int Fd, const TSignalsHeld& Held)
{
    pollfd Poll{Fd, POLLIN, 0};
    return ppoll(&Poll, 1, nullptr, &Held.Before()) >= 0 || errno != EINTR;
}

// Reads up to the first LF. Line's buffer is reserved up front so that no copy of a secret is left
// behind in freed memory by a reallocation. While Quiet is given, a quit or stop signal ends the read
// with StopSignal set, and a continue turns echo off again.
TLineReadResult ReadLine(int Fd, std::string& Line, const TEchoOff* Quiet = nullptr, int* StopSignal = nullptr)
{
    Line.clear();
    Line.reserve(MaxSecretLineBytes + 1);
    bool AnyByte = false;
    const TSignalsHeld Held{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
    for (;;) {
        if (InterruptRequested())
            return lrInterrupted;
        const int Signal = PromptSignal.exchange(0);
        if (Quiet != nullptr && Signal == SIGCONT)
            Quiet->Reapply();
        else if (Quiet != nullptr && Signal != 0 && StopSignal != nullptr) {
            *StopSignal = Signal;
            return lrFailed;
        }
        if (!WaitForInput(Fd, Held))
            continue;
        char Byte = 0;
        const ssize_t Got = read(Fd, &Byte, 1);
        if (Got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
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

// Asks on the terminal at Input without echo, the prompt written to PromptFd (none when negative).
// After a quit or stop signal the terminal is set back first; a program that continues asks again.
TLineReadResult ReadSecret(int Input, int PromptFd, const std::string& Prompt, bool Flush, std::string& Line)
{
    for (;;) {
        int StopSignal = 0;
        TLineReadResult Result;
        {
            TEchoOff Quiet(Input, Flush);
            if (!Quiet.Active())
                return lrNoTerminal;
            PromptSignal.store(0);
            const TPromptSignals Signals;
            if (PromptFd >= 0)
                WriteAll(PromptFd, Prompt);
            Result = ReadLine(Input, Line, &Quiet, &StopSignal);
        }
        // The Enter key was not echoed; move on to a fresh line ourselves.
        if (PromptFd >= 0)
            WriteAll(PromptFd, "\n");
        if (StopSignal == 0)
            return Result;
        // With its own handling gone, the signal now quits or stops the program.
        raise(StopSignal);
        Line.clear();
    }
}

} // namespace

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

TLineReadResult ReadSecretFromTerminal(const std::string& Prompt, std::string& Line)
{
    const TFileDescriptor Terminal = OpenTerminal();
    if (!Terminal.Valid())
        return lrNoTerminal;
    return ReadSecret(Terminal.Get(), Terminal.Get(), Prompt, true, Line);
}

bool StandardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

TLineReadResult ReadSecretFromStandardInput(std::string& Line)
{
    // Input may have been typed or pasted ahead, as into any line of standard input: it is kept. No
    // prompt, since a script may be the one typing; only the unechoed line end is shown.
    const TFileDescriptor Terminal = OpenTerminal();
    return ReadSecret(STDIN_FILENO, Terminal.Valid() ? Terminal.Get() : -1, std::string(), false, Line);
}

TFileStatus StandardOutputStatus()
{
    return GetHandleStatus(STDOUT_FILENO);
}

bool StandardOutputClosed()
{
    return fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF;
}

TLineReadResult ReadLineFromStandardInput(std::string& Line)
{
    return ReadLine(STDIN_FILENO, Line);
}

TLineReadResult ReadLineFrom(int Fd, std::string& Line)
{
    return ReadLine(Fd, Line);
}
