#include "cli/CliCommands.h"

#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/CliFormat2.h"
#include "cli/DecryptStream.h"
#include "cli/FailureReason.h"
#include "cli/ProgressLine.h"
#include "crypto/Container.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerReader.h"
#include "crypto/Format2File.h"
#include "platform/files/FileSystem.h"
#include "platform/terminal/Signals.h"
#include "platform/terminal/Terminal.h"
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
    // Such a name would reach the engine as another name.
    if (!IsValidUtf8(File))
        return "the file name is not valid UTF-8";
    return {};
}

// A progress line for a large file when standard error is a terminal; none otherwise, so that the
// engine runs without a callback. Only a regular file is measured: nothing here may block.
std::unique_ptr<TProgressLine> ProgressFor(const TCliOutput& Output, const std::string& File)
{
    if (!Output.ShowProgress)
        return nullptr;
    std::error_code Error;
    if (!fs::is_regular_file(File, Error))
        return nullptr;
    auto Size = fs::file_size(File, Error);
    if (Error || Size < static_cast<std::uintmax_t>(ProgressMinimumBytes))
        return nullptr;
    return std::make_unique<TProgressLine>(Output.Err, File);
}

TProgressProc ProcOf(const std::unique_ptr<TProgressLine>& Progress)
{
    return Progress ? Progress->Proc() : TProgressProc();
}

constexpr const char* WrongFillHint =
    "if the password is right, the container's last block is damaged; --ignore-fill-check writes the text anyway";

std::string ReasonFor(TCliCommand Command, TFileCause Cause, const std::string& ContainerName)
{
    TFileReport Report;
    Report.Cause = Cause;
    return FailureReason(Command, Report, ContainerName);
}

// The claims of one encryption run, and for each claimed file its name as given, its container's and what
// became of it, so that a text named again can be told as the same file.
struct TEncryptRun
{
    struct TEntry
    {
        std::string File;
        std::string Container;
        TTextOutcome Outcome = toFailed;
    };
    TBatchTargets Batch;
    std::vector<TEntry> Claimed;
};

// Claims File's container for this run; a reason when another entry of the run has it.
std::string ClaimFor(const std::string& File, const std::string& Target, TEncryptRun& Run)
{
    const TBatchClaim Claim = Run.Batch.Claim(EnginePath(File), EnginePath(Target));
    if (Claim.Result == crCollision)
        return ReasonFor(ccEncrypt, fcCollision, Target);
    if (Claim.Result == crSameText) {
        const TEncryptRun::TEntry& Earlier = Run.Claimed[Claim.Earlier];
        return SameTextReason(Earlier.File, Earlier.Container, Earlier.Outcome);
    }
    Run.Claimed.push_back({File, Target, toFailed});
    return {};
}

// Encrypts one file; true when its container is complete and the text is as it was read (and deleted
// when asked).
// Keys2 is the run's second-format keys, or null for the original format.
bool EncryptOne(const std::string& File, bool DeleteAfterEncrypt, const String& Password, TFormat2Keys* Keys2,
                TEncryptRun& Run, const TCliOutput& Output)
{
    std::string Reason = Unusable(File);
    std::string Target = ContainerPathFor(File);
    if (Reason.empty() && Target == File)
        Reason = std::string("already has the ") + ContainerExtension + " extension";
    if (Reason.empty())
        Reason = ClaimFor(File, Target, Run);
    if (!Reason.empty()) {
        ReportFailure(Output, File, Reason);
        return false;
    }

    TTextOutcome& Outcome = Run.Claimed.back().Outcome;
    TFileReport Report;
    int64_t Result;
    {
        auto Progress = ProgressFor(Output, File);
        Result = Keys2 ? EncryptFileToContainer2(EnginePath(File), EnginePath(Target), *Keys2, ProcOf(Progress), Report)
                       : EncryptFileToContainer(EnginePath(File), EnginePath(Target), Password, ProcOf(Progress), Report);
    }
    if (Result > 0)
        Outcome = toEncrypted;
    if (Result <= 0 || Report.Cause != fcNone) {
        const bool Stopped = Result <= 0 && InterruptRequested();
        ReportFailure(Output, File, Stopped ? AbortedReason : FailureReason(ccEncrypt, Report, Target));
        return false;
    }
    // A stop that came while the container took its name could no longer discard it.
    if (InterruptRequested()) {
        ReportFailure(Output, File,
                      "stopped as its container " + Target + " was put in place: the container is written" +
                          (DeleteAfterEncrypt ? ", and the text file is kept" : ""));
        return true;
    }
    if (DeleteAfterEncrypt) {
        const TFileCause Deleted = DeleteEncryptedSource(EnginePath(File), Report);
        if (Deleted != fcNone) {
            ReportFailure(Output, File, ReasonFor(ccEncrypt, Deleted, Target));
            return false;
        }
        Outcome = toDeleted;
    }
    return true;
}

// The container's text, or for --raw its bytes, piece by piece onto standard output. A last block shown
// despite its fill may be damaged: the blocks before it decide the text's encoding.
TStreamOutcome WriteOut(const TCliArguments& Arguments, TContainerReader& Reader, bool FillIgnored,
                        const TCliOutput& Output)
{
    auto Progress = ProgressFor(Output, Arguments.Files.front());
    const int64_t Trusted = FillIgnored ? Format1::BytesBeforeLastBlock(Reader.PlainSize()) : 0;
    return Arguments.Raw ? StreamPlainBytes(Reader, Output.Out, ProcOf(Progress))
                         : StreamText(Reader, Output.Out, ProcOf(Progress), Trusted);
}

// Why a container may not be written out at all, or empty. Output onto the container itself would
// damage it and put its text on disk.
std::string OutputRefusal(const std::optional<TFileIdentity>& Container)
{
    // Closed, the container itself could come to stand where standard output belongs.
    if (StandardOutputClosed())
        return "standard output is closed; nothing was written";
    const TFileStatus Out = StandardOutputStatus();
    if (Container && Out.Kind == fkRegular && Out.Identity == *Container)
        return "standard output is the container itself; nothing was written";
    return {};
}

int DecryptStreaming(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    TContainerReader Reader;
    TFileReport Report;
    const TFileCause Cause = Reader.Open(EnginePath(File), Password, Report);
    const bool FillIgnored = Cause == fcWrongPassword && Arguments.IgnoreFillCheck;
    // A cut body or a wrong password shows nothing: part of a text, or garbage, is no text.
    if (Cause != fcNone && !FillIgnored) {
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File));
        if (Cause == fcWrongPassword)
            ReportFailure(Output, File, WrongFillHint);
        return CliExitFailure;
    }
    if (std::string Refusal = OutputRefusal(Reader.Identity()); !Refusal.empty()) {
        ReportFailure(Output, File, Refusal);
        return CliExitFailure;
    }

    switch (WriteOut(Arguments, Reader, FillIgnored, Output)) {
    case soDone:
        break;
    case soInterrupted:
        ReportFailure(Output, File, AbortedReason);
        return InterruptedExitStatus();
    case soReadFailed:
        ReportFailure(Output, File,
                      "the container changed or could not be read while it was decrypted; "
                      "the text written is incomplete");
        return CliExitFailure;
    case soWriteFailed:
        ReportFailure(Output, File, "cannot write the text to standard output");
        return CliExitFailure;
    }
    if (FillIgnored) {
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File));
        ReportFailure(Output, File,
                      "the text was written anyway: with the right password only its last block "
                      "is damaged, with a wrong one all of it is garbage");
        return CliExitFailure;
    }
    return CliExitSuccess;
}

} // namespace

int InterruptedExitStatus()
{
    return 128 + InterruptSignal();
}

int RunEncrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    bool AllDone = true;
    TEncryptRun Run;
    // One stretching of the password for the whole run.
    std::unique_ptr<TFormat2Keys> Keys2 = Arguments.Format == 2 ? std::make_unique<TFormat2Keys>(Password) : nullptr;
    for (const std::string& File : Arguments.Files) {
        if (InterruptRequested())
            break;
        if (!EncryptOne(File, Arguments.DeleteAfterEncrypt, Password, Keys2.get(), Run, Output))
            AllDone = false;
    }
    if (InterruptRequested())
        return InterruptedExitStatus();
    return AllDone ? CliExitSuccess : CliExitFailure;
}

bool RefuseOutputOntoContainer(const TCliArguments& Arguments, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    std::string Refusal = OutputRefusal(GetFileIdentity(File));
    if (!Refusal.empty())
        ReportFailure(Output, File, Refusal);
    return !Refusal.empty();
}

int RunDecrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    if (std::string Reason = Unusable(File); !Reason.empty()) {
        ReportFailure(Output, File, Reason);
        return CliExitFailure;
    }
    try {
        if (IsFormat2File(PathFromString(EnginePath(File))))
            return RunDecrypt2(Arguments, Password, Output);
        return DecryptStreaming(Arguments, Password, Output);
    } catch (const std::bad_alloc&) {
        ReportFailure(Output, File, OutOfMemoryReason);
        return CliExitFailure;
    }
}
