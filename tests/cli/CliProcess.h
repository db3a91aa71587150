#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs the real kelbraxo-cli binary the way a script would.

struct TCliRun
{
    int ExitStatus = -1; // minus the signal number when a signal ended the program
    std::string Out;
    std::string Err;
};

const char* CliBinary();

// Runs the program to its end with Input on standard input; output is collected through files in
// Scratch, so that large outputs cannot dead-lock a pipe.
TCliRun RunCli(const std::vector<std::string>& Args, const std::string& Input, const std::filesystem::path& Scratch);

// Starts the program without waiting; standard input from InputFile, output to /dev/null, or standard
// error to ErrorFile.
pid_t StartCli(const std::vector<std::string>& Args, const std::filesystem::path& InputFile);
pid_t StartCli(const std::vector<std::string>& Args, const std::filesystem::path& InputFile,
               const std::filesystem::path& ErrorFile);

// Waits for Pid and returns its exit status, or minus the number of the signal that ended it.
int WaitForExit(pid_t Pid);

// How the program sits on its terminal: as the session's own process, or as a job of a shell with job
// control, which Ctrl-Z stops (the session's own process group is orphaned and cannot be stopped).
enum TTerminalMode { tmSession, tmJob };

// What the stand-in shell shows when its job stopped.
inline constexpr const char* JobStoppedLine = "[job stopped]\r\n";

// The program on a pseudo-terminal, as a person at a terminal would run it.
class TCliOnTerminal
{
public:
    explicit TCliOnTerminal(const std::vector<std::string>& Args, TTerminalMode Mode = tmSession);
    ~TCliOnTerminal();
    TCliOnTerminal(const TCliOnTerminal&) = delete;
    TCliOnTerminal& operator=(const TCliOnTerminal&) = delete;

    // Reads what the program shows until Text appears; false when the program ended first.
    bool WaitFor(const std::string& Text);
    void Type(const std::string& Keys);
    // Reads everything until the program ends and returns its exit status.
    int Finish();
    // Whether the terminal echoes typed keys right now.
    bool EchoOn() const;
    // tmJob: gives the stopped job the terminal back and continues it, as "fg" does.
    void ContinueJob();

    const std::string& Shown() const { return FShown; }
    pid_t Pid() const { return FPid; }

private:
    bool ReadMore();

    int FMaster = -1;
    pid_t FPid = -1;
    std::string FShown;
};

// True when Err holds the note that names an original-format container, and no line but notes: what a
// successful reading of such a container writes on standard error.
bool OnlyOriginalFormatNotes(const std::string& Err);
