/*
 * Starts the program for the tests, either with its streams on files or on a pseudo-terminal.
 * Spawn serves the file-based runs, and RunCli adds the wait and the collecting of output.
 * TCliOnTerminal forks onto a new terminal, gathers what appears there in one growing string and
 * searches that; in job mode a small shell process stands between the test and the program. Each
 * started process must be waited for once, by WaitForExit, Finish or the destructor.
 */
#include "CliProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "TempDir.h"

extern char** environ;

namespace {

// The pointers lead into the strings of Args, which must outlive the vector. The closing null is
// how exec finds the end.
std::vector<char*> ArgVector(const std::vector<std::string>& Args)
{
    std::vector<char*> Vector;
    Vector.push_back(const_cast<char*>(CliBinary()));
    for (const std::string& Arg : Args)
        Vector.push_back(const_cast<char*>(Arg.c_str()));
    Vector.push_back(nullptr);
    return Vector;
}

pid_t Spawn(const std::vector<std::string>& Args, const std::string& In, const std::string& Out, const std::string& Err)
{
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, In.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A new session: no controlling terminal, so the program can never ask the developer's terminal.
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
    auto Argv = ArgVector(Args);
    pid_t Pid = -1;
    // posix_spawn returns its error number instead of setting errno. The result is kept so that
    // both objects are destroyed before the throw.
    int Error = posix_spawn(&Pid, CliBinary(), &Actions, &Attributes, Argv.data(), environ);
    posix_spawnattr_destroy(&Attributes);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0)
        throw std::runtime_error("cannot start " + std::string(CliBinary()));
    return Pid;
}

} // namespace

const char* CliBinary()
{
    return KELBRAXO_CLI_BINARY;
}

int WaitForExit(pid_t Pid)
{
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(Status))
        return WEXITSTATUS(Status);
    // A program ended by SIGKILL gives -9; ordinary exit statuses are 0 to 255.
    if (WIFSIGNALED(Status))
        return -WTERMSIG(Status);
    return -1;
}

TCliRun RunCli(const std::vector<std::string>& Args, const std::string& Input, const std::filesystem::path& Scratch)
{
    // The names are fixed, so runs sharing a Scratch folder must follow one another.
    auto In = Scratch / "stdin", Out = Scratch / "stdout", Err = Scratch / "stderr";
    FILE* File = fopen(In.c_str(), "wb");
    fwrite(Input.data(), 1, Input.size(), File);
    // Closing flushes the buffer; the program would otherwise find its input short.
    fclose(File);
    TCliRun Run;
    Run.ExitStatus = WaitForExit(Spawn(Args, In, Out, Err));
    Run.Out = ReadFileBytes(Out);
    Run.Err = ReadFileBytes(Err);
    std::filesystem::remove(In);
    std::filesystem::remove(Out);
    std::filesystem::remove(Err);
    return Run;
}

pid_t StartCli(const std::vector<std::string>& Args, const std::filesystem::path& InputFile)
{
    return Spawn(Args, InputFile, "/dev/null", "/dev/null");
}

pid_t StartCli(const std::vector<std::string>& Args, const std::filesystem::path& InputFile,
               const std::filesystem::path& ErrorFile)
{
    return Spawn(Args, InputFile, "/dev/null", ErrorFile);
}

namespace {

// The session leader on the terminal acts as a shell with job control: it runs the program as a job in
// a process group of its own, reports a stop, and on SIGUSR1 puts the job back in front and continues
// it. Its exit status is the job's (128 + the signal that ended it).
[[noreturn]] void RunAsJob(char* const* Argv)
{
    // tcsetpgrp from a background group raises SIGTTOU, which would stop this shell when it takes
    // the terminal back.
    signal(SIGTTOU, SIG_IGN);
    sigset_t Continue;
    sigemptyset(&Continue);
    sigaddset(&Continue, SIGUSR1);
    // Blocked, SIGUSR1 stays pending until sigwait takes it; unblocked, it would end the shell.
    sigprocmask(SIG_BLOCK, &Continue, nullptr);
    const pid_t Job = fork();
    if (Job == 0) {
        // Parent and child both set the group and the foreground, so it does not matter which runs
        // first.
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        // Ignored signals and the signal mask survive exec, so both are restored for the program,
        // but only after its own tcsetpgrp.
        signal(SIGTTOU, SIG_DFL);
        sigprocmask(SIG_UNBLOCK, &Continue, nullptr);
        execv(CliBinary(), Argv);
        _exit(127);
    }
    setpgid(Job, Job);
    tcsetpgrp(STDIN_FILENO, Job);
    for (;;) {
        int Status = 0;
        if (waitpid(Job, &Status, WUNTRACED) < 0)
            _exit(126);
        if (WIFSTOPPED(Status)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            const ssize_t Written = write(STDOUT_FILENO, "[job stopped]\n", 14);
            (void)Written;
            int Signal = 0;
            sigwait(&Continue, &Signal);
            // The terminal goes over before SIGCONT, or the job could read from the background and
            // be stopped again.
            tcsetpgrp(STDIN_FILENO, Job);
            kill(Job, SIGCONT);
            continue;
        }
        // A job ended by SIGINT, signal 2, gives 130.
        _exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status));
    }
}

} // namespace

TCliOnTerminal::TCliOnTerminal(const std::vector<std::string>& Args, TTerminalMode Mode)
{
    auto Argv = ArgVector(Args);
    FPid = forkpty(&FMaster, nullptr, nullptr, nullptr);
    if (FPid == 0) {
        if (Mode == tmJob)
            RunAsJob(Argv.data());
        execv(CliBinary(), Argv.data());
        _exit(127);
    }
    if (FPid < 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
}

TCliOnTerminal::~TCliOnTerminal()
{
    // Finish sets FPid to -1, and kill with -1 would signal every process the user may reach.
    if (FPid > 0) {
        kill(FPid, SIGKILL);
        WaitForExit(FPid);
    }
    if (FMaster >= 0)
        close(FMaster);
}

bool TCliOnTerminal::ReadMore()
{
    // A generous bound only so that a hung program fails the test instead of hanging it.
    pollfd Poll{FMaster, POLLIN, 0};
    if (poll(&Poll, 1, 30000) <= 0)
        return false;
    char Buffer[256];
    ssize_t Got = read(FMaster, Buffer, sizeof Buffer);
    // On Linux, reading the master fails with EIO once the program's side is closed, so an error
    // is also the normal end.
    if (Got <= 0)
        return false;
    FShown.append(Buffer, static_cast<std::size_t>(Got));
    return true;
}

bool TCliOnTerminal::WaitFor(const std::string& Text)
{
    // The search covers everything shown so far, so a text that appeared earlier matches at once.
    while (FShown.find(Text) == std::string::npos)
        if (!ReadMore())
            return false;
    return true;
}

void TCliOnTerminal::Type(const std::string& Keys)
{
    ssize_t Written = write(FMaster, Keys.data(), Keys.size());
    (void)Written;
}

int TCliOnTerminal::Finish()
{
    // Draining comes before the wait, since a program blocked on a full terminal buffer would not
    // end.
    while (ReadMore()) {
    }
    int Status = WaitForExit(FPid);
    FPid = -1;
    return Status;
}

void TCliOnTerminal::ContinueJob()
{
    // FPid is the shell in tmJob; in tmSession the signal would hit the program itself.
    kill(FPid, SIGUSR1);
}

bool TCliOnTerminal::EchoOn() const
{
    termios Settings{};
    tcgetattr(FMaster, &Settings);
    return (Settings.c_lflag & ECHO) != 0;
}

bool OnlyOriginalFormatNotes(const std::string& Err)
{
    if (Err.find(": note: in the original format") == std::string::npos)
        return false;
    for (std::size_t Start = 0; Start < Err.size();) {
        const std::size_t End = Err.find('\n', Start);
        if (Err.substr(Start, End - Start).find(": note: ") == std::string::npos)
            return false;
        // Start moves past the line end, so a final newline adds no empty line, while an empty
        // line in between fails the check.
        Start = End == std::string::npos ? Err.size() : End + 1;
    }
    return true;
}
