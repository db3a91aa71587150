#include "cli/CliCommands.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/ContainerPath.h"
#include "cli/FailureReason.h"
#include "cli/ProgressLine.h"
#include "crypto/Container.h"
#include "platform/terminal/Signals.h"
#include "util/StringList.h"
#include "util/Unicode.h"

namespace fs = std::filesystem;

namespace {

void ReportFailure(const TCliOutput& Output, const std::string& File, const std::string& Reason)
{
    Output.Err << CliProgramName << ": " << File << ": " << Reason << '\n' << std::flush;
}

// The engine takes UTF-16 paths; names are checked by Unusable to survive the trip unchanged.
String EnginePath(const std::string& File)
{
    return Utf8ToString(File);
}

// A reason why File cannot be worked on at all, or empty.
std::string Unusable(const std::string& File)
{
    std::error_code Error;
    if (fs::is_directory(File, Error))
        return "is a folder";
    // Such a name would reach the engine as another name.
    if (!IsValidUtf8(File))
        return "the file name is not valid UTF-8";
    return {};
}

// A progress line for a large file when standard error is a terminal; none otherwise, so that the
// engine runs without a callback.
std::unique_ptr<TProgressLine> ProgressFor(const TCliOutput& Output, const std::string& File)
{
    if (!Output.ShowProgress)
        return nullptr;
    std::error_code Error;
    auto Size = fs::file_size(File, Error);
    if (Error || Size < static_cast<std::uintmax_t>(ProgressMinimumBytes))
        return nullptr;
    return std::make_unique<TProgressLine>(Output.Err, File);
}

TProgressProc ProcOf(const std::unique_ptr<TProgressLine>& Progress)
{
    return Progress ? Progress->Proc() : TProgressProc();
}

// Encrypts one file; true when its container is complete (and the text file deleted when asked).
bool EncryptOne(const std::string& File, bool DeleteAfterEncrypt, const String& Password, const TCliOutput& Output)
{
    std::string Reason = Unusable(File);
    std::string Target = ContainerPathFor(File);
    if (Reason.empty() && Target == File)
        Reason = std::string("already has the ") + ContainerExtension + " extension";
    if (!Reason.empty()) {
        ReportFailure(Output, File, Reason);
        return false;
    }

    int64_t Result;
    {
        auto Progress = ProgressFor(Output, File);
        Result = EncryptFileToContainer(EnginePath(File), EnginePath(Target), Password, ProcOf(Progress));
    }
    if (Result <= 0) {
        ReportFailure(Output, File, InterruptRequested() ? AbortedReason : FailureReason(ccEncrypt, Result));
        return false;
    }
    // A stop request that came too late to abort the file still keeps the text file.
    if (DeleteAfterEncrypt && !InterruptRequested()) {
        std::error_code Error;
        if (!fs::remove(File, Error) || Error) {
            std::string Why = Error ? Error.message() : "it is gone";
            ReportFailure(Output, File, "container written, but the text file could not be deleted: " + Why);
            return false;
        }
    }
    return true;
}

void WriteLines(const TStringList& Lines, std::ostream& Out)
{
    for (int Index = 0; Index < Lines.Count(); ++Index)
        Out << StringToUtf8(Lines[Index]) << '\n';
    Out.flush();
}

} // namespace

int InterruptedExitStatus()
{
    return 128 + InterruptSignal();
}

int RunEncrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    bool AllDone = true;
    for (const std::string& File : Arguments.Files) {
        if (InterruptRequested())
            break;
        if (!EncryptOne(File, Arguments.DeleteAfterEncrypt, Password, Output))
            AllDone = false;
    }
    if (InterruptRequested())
        return InterruptedExitStatus();
    return AllDone ? CliExitSuccess : CliExitFailure;
}

int RunDecrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    if (std::string Reason = Unusable(File); !Reason.empty()) {
        ReportFailure(Output, File, Reason);
        return CliExitFailure;
    }

    TStringList Lines;
    int64_t Result;
    {
        auto Progress = ProgressFor(Output, File);
        Result = DecryptContainerToLines(EnginePath(File), Password, Lines, ProcOf(Progress));
    }
    // A stopped decryption still returns the text so far; it is not shown.
    if (InterruptRequested()) {
        ReportFailure(Output, File, AbortedReason);
        return InterruptedExitStatus();
    }
    if (Result <= 0) {
        ReportFailure(Output, File, FailureReason(ccDecrypt, Result));
        return CliExitFailure;
    }
    WriteLines(Lines, Output.Out);
    if (!Output.Out) {
        ReportFailure(Output, File, "cannot write the text to standard output");
        return CliExitFailure;
    }
    return CliExitSuccess;
}
