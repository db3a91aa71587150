// The program is not dumpable: no core is written, and other processes of its user cannot read its
// memory. Both are checked against a dumpable process under the same conditions, so that a system
// where the check cannot tell the two apart fails with a message that says so, never blames the
// program and never passes. Nothing here needs another user or access to the program's folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CliProcess.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Why a child gave up before it became what it was to be.
enum TChildFailure : int {
    cfCapabilities = 120, // could not drop the superuser's capabilities
    cfCoreLimit,
    cfFolder,
    cfStart, // exec failed
};

std::string ChildFailureText(int Code)
{
    switch (Code) {
    case cfCapabilities:
        return "the test cannot drop the superuser's capabilities here (no CAP_SETPCAP?), so a process of the "
               "same user without them cannot be arranged";
    case cfCoreLimit:
        return "the test cannot raise the core size limit";
    case cfFolder:
        return "the test cannot enter its temporary folder";
    case cfStart:
        return std::string("the test cannot start ") + CliBinary();
    default:
        return "the child ended with status " + std::to_string(Code);
    }
}

// A process of the same user with no capabilities: the superuser's would let it read any process. With
// ForExec the program it runs next gets none either.
bool DropCapabilities(bool ForExec)
{
    if (::geteuid() != 0)
        return true;
    if (ForExec && ::prctl(PR_SET_SECUREBITS, 1 << 0 /* SECBIT_NOROOT */, 0, 0, 0) != 0)
        return false;
    __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct None[2] = {};
    return ::syscall(SYS_capset, &Header, None) == 0;
}

// A process that blocks reading Input: the program with a password question, or a dumpable stand-in.
struct TSubject
{
    bool IsProgram;
    bool WithoutCapabilities;
    fs::path Folder; // working folder, where a core would land
};

pid_t StartSubject(const TSubject& Subject, int Input, int Other)
{
    const pid_t Pid = ::fork();
    if (Pid != 0)
        return Pid;
    ::close(Other);
    if (Subject.WithoutCapabilities && !DropCapabilities(Subject.IsProgram))
        ::_exit(cfCapabilities);
    const rlimit Unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_CORE, &Unlimited) != 0)
        ::_exit(cfCoreLimit);
    if (::chdir(Subject.Folder.c_str()) != 0)
        ::_exit(cfFolder);
    ::dup2(Input, STDIN_FILENO);
    if (Subject.IsProgram) {
        // A sanitizer build would turn cores off by itself and hide what is checked here.
        const char* Options = std::getenv("ASAN_OPTIONS");
        const std::string WithCores = std::string(Options != nullptr ? Options : "") + ":disable_coredump=0";
        ::setenv("ASAN_OPTIONS", WithCores.c_str(), 1);
        ::execl(CliBinary(), "kelbraxo-cli", "decrypt", "--password-stdin", "/nonexistent.vyk", nullptr);
        ::_exit(cfStart);
    }
    char Byte = 0;
    while (::read(STDIN_FILENO, &Byte, 1) > 0) {
    }
    ::_exit(0);
}

// A started subject, fed one byte of a password line it never finishes; ended on destruction.
class TRunningSubject
{
public:
    explicit TRunningSubject(const TSubject& Subject)
    {
        int Pipe[2];
        if (::pipe(Pipe) != 0)
            throw std::runtime_error("no pipe");
        FRead = Pipe[0];
        FWrite = Pipe[1];
        FPid = StartSubject(Subject, FRead, FWrite);
    }
    ~TRunningSubject()
    {
        ::close(FWrite);
        ::close(FRead);
        if (FPid > 0 && !FEnded) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TRunningSubject(const TRunningSubject&) = delete;
    TRunningSubject& operator=(const TRunningSubject&) = delete;

    pid_t Pid() const { return FPid; }

    // Waits until the subject has read the byte given to it: it has started and made itself what it
    // is to be. Empty once it has; otherwise why it never did.
    std::string WaitUntilItReads()
    {
        if (FPid < 0)
            return "the test cannot fork";
        if (::write(FWrite, "p", 1) != 1)
            return "the test cannot write to the pipe";
        // The bound only keeps a broken program from hanging the test.
        for (auto Deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < Deadline;) {
            int Unread = 0;
            if (::ioctl(FRead, FIONREAD, &Unread) == 0 && Unread == 0)
                return std::string();
            int Status = 0;
            if (::waitpid(FPid, &Status, WNOHANG) == FPid) {
                FEnded = true;
                return WIFEXITED(Status) ? ChildFailureText(WEXITSTATUS(Status))
                                         : "the subject ended on signal " + std::to_string(WTERMSIG(Status));
            }
            std::this_thread::sleep_for(1ms);
        }
        return "the subject did not read its standard input within a minute";
    }

    // Ends the subject with Signal; its wait status.
    int EndWith(int Signal)
    {
        ::kill(FPid, Signal);
        int Status = 0;
        ::waitpid(FPid, &Status, 0);
        FEnded = true;
        return Status;
    }

private:
    int FRead = -1;
    int FWrite = -1;
    pid_t FPid = -1;
    bool FEnded = false;
};

enum class TReadable { rdYes, rdRefused, rdOther };

// Whether another process of the same user, without capabilities, can read the environment of Pid,
// which the kernel guards exactly as it guards the memory.
TReadable ReadableByAnotherProcess(pid_t Pid)
{
    const pid_t Observer = ::fork();
    if (Observer == 0) {
        if (!DropCapabilities(false))
            ::_exit(cfCapabilities);
        std::ifstream Environment("/proc/" + std::to_string(Pid) + "/environ", std::ios::binary);
        char Byte = 0;
        if (Environment.read(&Byte, 1))
            ::_exit(0);
        ::_exit(errno == EACCES || errno == EPERM ? 1 : 2);
    }
    int Status = 0;
    ::waitpid(Observer, &Status, 0);
    if (!WIFEXITED(Status))
        return TReadable::rdOther;
    switch (WEXITSTATUS(Status)) {
    case 0:
        return TReadable::rdYes;
    case 1:
        return TReadable::rdRefused;
    default:
        return TReadable::rdOther;
    }
}

TEST(CliProtection, OtherProcessesOfTheUserCannotReadTheProgramsMemory)
{
    TTempDir Folder;
    // A dumpable process set up the same way must be readable, or this check tells nothing here.
    {
        TRunningSubject StandIn({false, true, Folder.Path()});
        const std::string Failure = StandIn.WaitUntilItReads();
        ASSERT_EQ(Failure, "") << "cannot check: " << Failure;
        ASSERT_EQ(ReadableByAnotherProcess(StandIn.Pid()), TReadable::rdYes)
            << "cannot check: another process of the user cannot read a dumpable process here either";
    }
    TRunningSubject Program({true, true, Folder.Path()});
    const std::string Failure = Program.WaitUntilItReads();
    ASSERT_EQ(Failure, "") << "cannot check: " << Failure;
    EXPECT_EQ(ReadableByAnotherProcess(Program.Pid()), TReadable::rdRefused)
        << "the program's memory is open to other processes of its user";
}

TEST(CliProtection, NoCoreIsWrittenWhenTheProgramIsKilled)
{
    const auto DumpsCore = [](bool IsProgram, std::string& Failure) {
        TTempDir Folder;
        TRunningSubject Subject({IsProgram, false, Folder.Path()});
        Failure = Subject.WaitUntilItReads();
        if (!Failure.empty())
            return false;
        const int Status = Subject.EndWith(SIGQUIT);
        return (WIFSIGNALED(Status) && WCOREDUMP(Status)) || !fs::is_empty(Folder.Path());
    };
    std::string Failure;
    // A dumpable process killed the same way must leave a core, or this check tells nothing here.
    const bool StandInDumps = DumpsCore(false, Failure);
    ASSERT_EQ(Failure, "") << "cannot check: " << Failure;
    std::string Pattern;
    std::getline(std::ifstream("/proc/sys/kernel/core_pattern"), Pattern);
    ASSERT_TRUE(StandInDumps) << "cannot check: this system writes no core for a dumpable process either "
                                 "(kernel.core_pattern is \""
                              << Pattern << "\")";
    EXPECT_FALSE(DumpsCore(true, Failure)) << "the program left a core";
    EXPECT_EQ(Failure, "") << "cannot check: " << Failure;
}

} // namespace
