// Decryption as a stream: output that would land on the container, a damaged last block, memory that
// must not grow with the file, and the signals and terminal states a shell hands the program.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CliProcess.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// How the program is started: standard input from a descriptor, output into a file opened with the
// given flags (or a descriptor), signals ignored as a shell would leave them, an address-space limit.
struct TLaunch
{
    std::vector<std::string> Args;
    // Has to be set: with -1 the child ends with status 126 before the program starts.
    int Input = -1;
    std::string OutputPath = "/dev/null";
    int OutputFlags = O_WRONLY;
    int OutputFd = -1;
    std::string ErrorPath = "/dev/null";
    // Closes descriptor 1 after it was set up, so the program starts with no standard output at
    // all.
    bool OutputClosed = false;
    std::vector<int> Ignored;
    rlim_t AddressSpace = RLIM_INFINITY;
};

// Returns the child's process id at once; the caller waits for it. Status 126 means the
// descriptors could not be set up and 127 that the program could not be started, which tells both
// apart from the program's own status 1.
pid_t Launch(const TLaunch& Plan)
{
    // execv takes pointers to non-const char but does not write through them. They point into
    // Plan.Args, so the strings must not be changed before the call.
    std::vector<char*> Argv{const_cast<char*>(CliBinary())};
    for (const std::string& Arg : Plan.Args)
        Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    const pid_t Pid = fork();
    if (Pid != 0)
        return Pid;
    // A session of its own has no controlling terminal, so the program cannot reach the tester's
    // terminal, and Ctrl-C typed there does not hit it.
    setsid();
    // An ignored signal stays ignored across execv, as with nohup.
    for (const int Signal : Plan.Ignored)
        signal(Signal, SIG_IGN);
    const rlimit Limit{Plan.AddressSpace, Plan.AddressSpace};
    setrlimit(RLIMIT_AS, &Limit);
    const int Out = Plan.OutputFd >= 0 ? Plan.OutputFd : open(Plan.OutputPath.c_str(), Plan.OutputFlags, 0600);
    const int Err = open(Plan.ErrorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit leaves the copied stdio buffers and exit handlers of the test process alone.
    if (Plan.Input < 0 || Out < 0 || Err < 0 || dup2(Plan.Input, 0) < 0 || dup2(Out, 1) < 0 || dup2(Err, 2) < 0)
        _exit(126);
    if (Plan.OutputClosed)
        close(1);
    execv(CliBinary(), Argv.data());
    _exit(127);
}

// A pipe whose ends close with the object.
struct TPipe
{
    // -1 marks an end that is closed, so closing it again, as the destructor may, does nothing.
    int Read = -1;
    int Write = -1;
    TPipe()
    {
        int Ends[2];
        // O_CLOEXEC keeps stray ends out of the started program; the copies that dup2 makes stay
        // open. Were the write end of its own input left open in the program, that input would
        // never end.
        if (pipe2(Ends, O_CLOEXEC) == 0) {
            Read = Ends[0];
            Write = Ends[1];
        }
    }
    ~TPipe()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (Read >= 0)
            close(Read);
        Read = -1;
    }
    void CloseWrite()
    {
        if (Write >= 0)
            close(Write);
        Write = -1;
    }
};

class CliStream : public testing::Test
{
protected:
    TTempDir Dir;
    TTempDir Scratch;

    TCliRun Run(const std::vector<std::string>& Args, const std::string& Input = "pw\n")
    {
        return RunCli(Args, Input, Scratch.Path());
    }

    // A container of Text with the password "pw".
    fs::path Container(const std::string& Name, const std::string& Text)
    {
        const fs::path Plain = Dir.WriteFile(Name + ".txt", Text);
        EXPECT_EQ(Run({"encrypt", "--password-stdin", Plain.string()}).ExitStatus, 0);
        fs::remove(Plain);
        return Dir / (Name + ".vyk");
    }

    fs::path PasswordFile() { return Scratch.WriteFile("password", "pw\n"); }
};

TEST_F(CliStream, RefusesToWriteOntoTheContainerItReads)
{
    const fs::path File = Container("o", "the text\n");
    const std::string Before = ReadFileBytes(File);
    // A hard link is the same file under another path, so comparing paths would not reveal it.
    fs::create_hard_link(File, Dir / "other-name.vyk");
    const struct
    {
        const char* Name;
        fs::path Output;
        int Flags;
        const char* Reason;
    } Cases[] = {
        {">> container", File, O_WRONLY | O_APPEND, "standard output is the container itself"},
        {"1<> container", File, O_RDWR, "standard output is the container itself"},
        {">> another name of it", Dir / "other-name.vyk", O_WRONLY | O_APPEND,
         "standard output is the container itself"},
        // The container, opened first, would take the closed output's place.
        {"closed", "", O_WRONLY, "standard output is closed"},
    };
    for (const auto& Case : Cases)
        for (const bool Raw : {true, false}) {
            SCOPED_TRACE(std::string(Case.Name) + (Raw ? " --raw" : " text"));
            const int Input = open(PasswordFile().c_str(), O_RDONLY | O_CLOEXEC);
            TLaunch Plan;
            Plan.Args = {"decrypt", "--password-stdin", File.string()};
            if (Raw)
                Plan.Args.insert(Plan.Args.begin() + 1, "--raw");
            Plan.Input = Input;
            // Launch opens an output before it closes it, so the closed case needs a path that
            // opens.
            Plan.OutputPath = Case.Output.empty() ? "/dev/null" : Case.Output.string();
            Plan.OutputClosed = Case.Output.empty();
            Plan.OutputFlags = Case.Flags;
            Plan.ErrorPath = Scratch / "err";
            EXPECT_EQ(WaitForExit(Launch(Plan)), 1);
            close(Input);
            EXPECT_NE(ReadFileBytes(Scratch / "err").find(Case.Reason), std::string::npos)
                << ReadFileBytes(Scratch / "err");
            EXPECT_EQ(ReadFileBytes(File), Before);
        }
    // Another file as output is fine.
    const int Input = open(PasswordFile().c_str(), O_RDONLY | O_CLOEXEC);
    TLaunch Plan;
    Plan.Args = {"decrypt", "--password-stdin", File.string()};
    Plan.Input = Input;
    Plan.OutputPath = Dir / "copy.txt";
    // Append mode again, which shows that the refusal above depends on the file and not on the
    // mode.
    Plan.OutputFlags = O_WRONLY | O_CREAT | O_APPEND;
    EXPECT_EQ(WaitForExit(Launch(Plan)), 0);
    close(Input);
    EXPECT_EQ(ReadFileBytes(Dir / "copy.txt"), "the text\n");
}

TEST_F(CliStream, ADamagedLastBlockIsWrittenOnlyWhenAsked)
{
    // 100 bytes: the last block holds 4 of them and 12 bytes of fill.
    const std::string Text = std::string(95, 'x') + "\r\nend";
    const fs::path File = Container("d", Text);
    std::string Bytes = ReadFileBytes(File);
    // Five bytes from the end lies inside the last block of 16, so the first 96 bytes still
    // decrypt as they were.
    Bytes[Bytes.size() - 5] ^= 0x10;
    Dir.WriteFile("d.vyk", Bytes);
    // Six blocks: the 95 x's and the carriage return, whose line feed is already in the damaged
    // block.
    const std::string Intact = Text.substr(0, 96);

    const struct
    {
        const char* Name;
        std::vector<std::string> Options;
        bool Written;
        // Used as a mark: not empty means that raw bytes are expected. The word itself is never
        // compared.
        std::string Raw;
    } Cases[] = {
        {"text", {}, false, ""},
        {"--raw", {"--raw"}, false, ""},
        {"text anyway", {"--ignore-fill-check"}, true, ""},
        {"--raw anyway", {"--raw", "--ignore-fill-check"}, true, "raw"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<std::string> Args = {"decrypt", "--password-stdin"};
        Args.insert(Args.end(), Case.Options.begin(), Case.Options.end());
        Args.push_back(File.string());
        const TCliRun Result = Run(Args);
        EXPECT_EQ(Result.ExitStatus, 1);
        EXPECT_NE(Result.Err.find("wrong password"), std::string::npos) << Result.Err;
        if (!Case.Written) {
            EXPECT_EQ(Result.Out, "");
            EXPECT_NE(Result.Err.find("--ignore-fill-check writes the text anyway"), std::string::npos) << Result.Err;
            continue;
        }
        EXPECT_NE(Result.Err.find("the text was written anyway"), std::string::npos) << Result.Err;
        // The four bytes of the damaged block cannot be foretold, so the start is compared. In
        // text mode the carriage return comes out as a newline even though the byte after it may
        // no longer be a line feed.
        const std::string Start = Case.Raw.empty() ? std::string(95, 'x') + "\n" : Intact;
        EXPECT_EQ(Result.Out.substr(0, Start.size()), Start);
        // Raw output keeps the stated 100 bytes, damaged ones included and fill left off.
        if (!Case.Raw.empty()) {
            EXPECT_EQ(Result.Out.size(), Text.size());
        }
    }
    // Undamaged, the option changes nothing.
    const fs::path Whole = Container("w", Text);
    const TCliRun Result = Run({"decrypt", "--password-stdin", "--ignore-fill-check", Whole.string()});
    EXPECT_EQ(Result.ExitStatus, 0) << Result.Err;
    // Text mode turns the CR LF into one newline and adds one at the end.
    EXPECT_EQ(Result.Out, std::string(95, 'x') + "\nend\n");
}

// Written anyway, a text keeps the encoding of its intact blocks: the damaged last one decides nothing.
TEST_F(CliStream, ADamagedLastBlockLeavesTheUmlautsBeforeItIntact)
{
    std::string Intact = "Gr\xC3\xBC\xC3\x9F"
                         "e aus K\xC3\xB6ln";
    Intact.resize(32, '.');
    const fs::path File = Container("u", Intact + "letzter Block");
    std::string Bytes = ReadFileBytes(File);
    Bytes[Bytes.size() - 1] ^= 0x01;
    Dir.WriteFile("u.vyk", Bytes);

    const TCliRun Result = Run({"decrypt", "--password-stdin", "--ignore-fill-check", File.string()});
    EXPECT_EQ(Result.ExitStatus, 1);
    EXPECT_EQ(Result.Out.substr(0, Intact.size()), Intact);
    EXPECT_NE(Result.Out.find("\xEF\xBF\xBD", Intact.size()), std::string::npos)
        << "the damaged block shows as U+FFFD, not as Windows-1252";
}

// Even where the intact blocks are ASCII but for a character the damaged last block cuts: they are the
// UTF-8 the window shows, not Windows-1252.
TEST_F(CliStream, ADamagedLastBlockCutsACharacterOfUtf8)
{
    const std::string Intact = std::string(47, 'x') + "\xE2";
    const fs::path File = Container("c", Intact + "\x82\xAC Ende");
    std::string Bytes = ReadFileBytes(File);
    Bytes[Bytes.size() - 1] ^= 0x01;
    Dir.WriteFile("c.vyk", Bytes);

    const TCliRun Result = Run({"decrypt", "--password-stdin", "--ignore-fill-check", File.string()});
    EXPECT_EQ(Result.ExitStatus, 1);
    EXPECT_EQ(Result.Out.substr(0, 50), std::string(47, 'x') + "\xEF\xBF\xBD")
        << "the cut character shows as U+FFFD, not as Windows-1252";
}

// A 256 MiB container (one line of NUL bytes, well-formed UTF-8, so that text needs its two passes)
// decrypted under an address-space limit that a buffer for the whole text would exceed.
TEST_F(CliStream, MemoryDoesNotGrowWithTheContainer)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    const int64_t Size = int64_t{256} << 20;
    const fs::path Plain = Dir.WriteFile("long.txt", "");
    fs::resize_file(Plain, static_cast<uintmax_t>(Size));
    ASSERT_EQ(Run({"encrypt", "--delete", "--password-stdin", Plain.string()}).ExitStatus, 0);
    const fs::path File = Dir / "long.vyk";

    for (const bool Raw : {true, false}) {
        SCOPED_TRACE(Raw ? "--raw" : "text");
        const int Input = open(PasswordFile().c_str(), O_RDONLY | O_CLOEXEC);
        TPipe Output;
        TLaunch Plan;
        Plan.Args = {"decrypt", "--password-stdin", File.string()};
        if (Raw)
            Plan.Args.insert(Plan.Args.begin() + 1, "--raw");
        Plan.Input = Input;
        Plan.OutputFd = Output.Write;
        Plan.ErrorPath = Scratch / "err";
        // 128 MiB, half the length of the text, for the program's code, libraries and buffers
        // together.
        Plan.AddressSpace = rlim_t{128} << 20;
        const pid_t Pid = Launch(Plan);
        close(Input);
        // While this process holds a write end, read never reports the end and the loop below
        // would hang.
        Output.CloseWrite();
        int64_t Count = 0;
        bool AllZero = true;
        std::vector<char> Buffer(1 << 16);
        // The pipe is emptied before the wait: the program blocks once the pipe is full, so
        // waiting first would never end.
        for (ssize_t Got; (Got = read(Output.Read, Buffer.data(), Buffer.size())) > 0; Count += Got)
            for (ssize_t Index = 0; Index < Got; ++Index)
                AllZero = AllZero && (Buffer[static_cast<size_t>(Index)] == 0 || Count + Index == Size);
        EXPECT_EQ(WaitForExit(Pid), 0) << ReadFileBytes(Scratch / "err");
        // Text mode ends the single line with a newline, one byte beyond the 268435456; the loop
        // excuses the byte at that position from being zero.
        EXPECT_EQ(Count, Raw ? Size : Size + 1);
        EXPECT_TRUE(AllZero);
    }
}

// Started with hang-up and Ctrl-C ignored (nohup, a background job), the program leaves them so.
TEST_F(CliStream, KeepsSignalsThatWereIgnoredAtStart)
{
    const fs::path File = Container("n", "still here\n");
    TPipe Input;
    TLaunch Plan;
    Plan.Args = {"decrypt", "--password-stdin", File.string()};
    Plan.Input = Input.Read;
    Plan.OutputPath = Scratch / "out";
    Plan.OutputFlags = O_WRONLY | O_CREAT | O_TRUNC;
    Plan.ErrorPath = Scratch / "err";
    Plan.Ignored = {SIGHUP, SIGINT};
    const pid_t Pid = Launch(Plan);
    // With its own read end closed, the test gets an error from write, not silence, if the program
    // has ended.
    Input.CloseRead();
    // While it waits for the password, the signals arrive and must change nothing.
    usleep(200 * 1000);
    kill(Pid, SIGHUP);
    kill(Pid, SIGINT);
    usleep(100 * 1000);
    // A program that ended on them has closed the pipe; that must fail the test, not end it.
    const auto PreviousPipeAction = signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(Input.Write, "pw\n", 3), 3);
    signal(SIGPIPE, PreviousPipeAction);
    Input.CloseWrite();
    EXPECT_EQ(WaitForExit(Pid), 0) << ReadFileBytes(Scratch / "err");
    EXPECT_EQ(ReadFileBytes(Scratch / "out"), "still here\n");
}

TEST_F(CliStream, CtrlBackslashAtThePromptRestoresTheTerminalBeforeQuitting)
{
    const fs::path File = Container("q", "text\n");
    TCliOnTerminal Terminal({"decrypt", File.string()});
    ASSERT_TRUE(Terminal.WaitFor("Password: "));
    ASSERT_FALSE(Terminal.EchoOn());
    // \x1c is Ctrl-\, which the terminal turns into SIGQUIT. Half a password is already typed at
    // that point.
    Terminal.Type("half\x1c");
    EXPECT_EQ(Terminal.Finish(), -SIGQUIT);
    EXPECT_TRUE(Terminal.EchoOn());
}

TEST_F(CliStream, CtrlZAtThePromptStopsWithEchoAndAsksAgainWhenContinued)
{
    const fs::path File = Container("z", "text\n");
    TCliOnTerminal Terminal({"decrypt", File.string()}, tmJob);
    ASSERT_TRUE(Terminal.WaitFor("Password: "));
    ASSERT_FALSE(Terminal.EchoOn());
    // \x1a is Ctrl-Z. The half-typed password must be dropped, since "pw" typed later has to be
    // accepted by itself.
    Terminal.Type("half\x1a");
    ASSERT_TRUE(Terminal.WaitFor(JobStoppedLine)) << Terminal.Shown();
    EXPECT_TRUE(Terminal.EchoOn()) << "stopped with the terminal left without echo";
    Terminal.ContinueJob();
    // Matching the prompt together with the line before it keeps the first prompt from passing for
    // the second.
    ASSERT_TRUE(Terminal.WaitFor(std::string(JobStoppedLine) + "Password: ")) << Terminal.Shown();
    EXPECT_FALSE(Terminal.EchoOn());
    Terminal.Type("pw\n");
    EXPECT_EQ(Terminal.Finish(), 0);
    EXPECT_NE(Terminal.Shown().find("text"), std::string::npos) << Terminal.Shown();
    EXPECT_TRUE(Terminal.EchoOn());
}

TEST_F(CliStream, PasswordFromAStandardInputTerminalIsNotShown)
{
    const fs::path File = Container("s", "the text\n");
    TCliOnTerminal Terminal({"decrypt", "--password-stdin", File.string()});
    // No prompt: the program is ready once echo is off.
    for (int Wait = 0; Wait < 500 && Terminal.EchoOn(); ++Wait)
        usleep(10 * 1000);
    ASSERT_FALSE(Terminal.EchoOn()) << "echo stays on while the password is read";
    Terminal.Type("pw\n");
    EXPECT_EQ(Terminal.Finish(), 0) << Terminal.Shown();
    EXPECT_EQ(Terminal.Shown().find("pw"), std::string::npos) << Terminal.Shown();
    EXPECT_NE(Terminal.Shown().find("the text"), std::string::npos) << Terminal.Shown();
    EXPECT_TRUE(Terminal.EchoOn());
}

// The name may lead elsewhere by the time the password is in: the check that refuses output onto the
// container is made again on the file opened, in either format. The password comes from a FIFO, so the
// name is swapped for a link to the output's container while the program waits for it.
TEST_F(CliStream, RefusesTheContainerItOpensWhenItIsTheOutputInEitherFormat)
{
    for (const char* Format : {"1", "2"}) {
        SCOPED_TRACE(std::string("format ") + Format);
        TTempDir Here;
        const fs::path Plain = Here.WriteFile("x.txt", "the output's text\n");
        ASSERT_EQ(Run({"encrypt", "--format", Format, "--password-stdin", Plain.string()}).ExitStatus, 0);
        const fs::path Other = Here.WriteFile("c.txt", "another text\n");
        ASSERT_EQ(Run({"encrypt", "--format", Format, "--password-stdin", Other.string()}).ExitStatus, 0);
        const fs::path Victim = Here / "x.vyk";
        const std::string Before = ReadFileBytes(Victim);
        const fs::path Fifo = Scratch / "password-fifo";
        ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
        const int NoInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        TLaunch Plan;
        Plan.Input = NoInput;
        Plan.Args = {"decrypt", "--raw", "--password-file", Fifo.string(), (Here / "c.vyk").string()};
        Plan.OutputPath = Victim.string();
        Plan.OutputFlags = O_WRONLY | O_APPEND;
        Plan.ErrorPath = Scratch / "err";
        const pid_t Pid = Launch(Plan);
        // Opened once the program has it open to read: it has checked its output and waits for the password.
        int Writer = -1;
        for (int Try = 0; Writer < 0 && Try < 10000; ++Try) {
            Writer = ::open(Fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (Writer < 0)
                ::usleep(1000);
        }
        ASSERT_GE(Writer, 0) << ReadFileBytes(Scratch / "err");
        fs::remove(Here / "c.vyk");
        fs::create_symlink(Victim, Here / "c.vyk");
        EXPECT_EQ(::write(Writer, "pw\n", 3), 3);
        ::close(Writer);
        ::close(NoInput);
        EXPECT_EQ(WaitForExit(Pid), 1);
        EXPECT_NE(ReadFileBytes(Scratch / "err").find("standard output is the container itself"), std::string::npos)
            << ReadFileBytes(Scratch / "err");
        EXPECT_EQ(ReadFileBytes(Victim), Before);
        fs::remove(Fifo);
    }
}

} // namespace
