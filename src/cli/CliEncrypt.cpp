#include "cli/CliEncrypt.h"

#include <memory>
#include <string>
#include <vector>

#include "cli/FailureReason.h"
#include "cli/StoppableStretch.h"
#include "crypto/Container.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerSave.h"
#include "crypto/Format2File.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"
#include "platform/terminal/InputFiles.h"
#include "platform/terminal/Signals.h"
#include "util/Unicode.h"

namespace {

// The engine takes UTF-16 paths; names are checked by Unusable to survive the trip unchanged.
String EnginePath(const std::string& File)
{
    return Utf8ToString(File);
}

std::string ReasonFor(TCliCommand Command, TFileCause Cause, const std::string& ContainerName)
{
    TFileReport Report;
    Report.Cause = Cause;
    return FailureReason(Command, Report, ContainerName);
}

// A reason why File cannot be worked on at all, or empty.
std::string Unusable(const std::string& File)
{
    // Such a name would reach the engine as another name.
    if (!IsValidUtf8(File))
        return "the file name is not valid UTF-8";
    return {};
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
// when asked). Keys2 is the run's second-format keys, or null for the original format.
bool EncryptOne(const std::string& File, const std::string& Target, bool DeleteAfterEncrypt, const String& Password,
                TFormat2Keys* Keys2, TEncryptRun& Run, const TCliOutput& Output)
{
    std::string Reason = Unusable(File);
    if (Reason.empty() && Target == File && Target == ContainerPathFor(File))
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
        Result = Keys2
                     ? EncryptFileToContainer2(EnginePath(File), EnginePath(Target), *Keys2, ProcOf(Progress), Report)
                     : EncryptFileToContainer(EnginePath(File), EnginePath(Target), Password, ProcOf(Progress), Report);
    }
    // An empty text has a container only in the second format.
    const bool Written = Result > 0 || (Result == 0 && Report.Cause == fcNone);
    if (Written)
        Outcome = toEncrypted;
    if (!Written || Report.Cause != fcNone) {
        const bool Stopped = !Written && InterruptRequested();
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

// Why what stands at Output may not be replaced, or empty: only a container gives its name to another.
std::string OutputTaken(const std::string& Output)
{
    const std::filesystem::path Path = PathFromString(EnginePath(Output));
    if (GetFileStatus(Path).Kind == fkRegular && ContainerFormatOfFile(Path) == 0)
        return ReasonFor(ccEncrypt, fcTargetNotContainer, Output);
    return {};
}

// Encrypts standard input into the container Output, which gets its name only when complete.
bool EncryptStandardInput(const std::string& Output, const String& Password, TFormat2Keys* Keys2, const TCliOutput& Out)
{
    TSecretBytes Text;
    if (!ReadAllOfStandardInput(Text)) {
        ReportFailure(Out, "-", InterruptRequested() ? AbortedReason : "cannot read the text from standard input");
        return false;
    }
    TMemoryStream Plain(std::move(Text));
    TSaveKey Key;
    Key.Format = Keys2 != nullptr ? 2 : 1;
    Key.Password = &Password;
    Key.Keys2 = Keys2;
    TFileReport Report;
    const int64_t Result = SaveToContainer(EnginePath(Output), Plain, Key, TProgressProc(), Report);
    if (Result < 0 || Report.Cause != fcNone) {
        const bool Stopped = InterruptRequested();
        ReportFailure(Out, Output, Stopped ? AbortedReason : FailureReason(ccEncrypt, Report, Output));
        return false;
    }
    return true;
}

} // namespace

int RunEncrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    bool AllDone = true;
    TEncryptRun Run;
    // One stretching of the password for the whole run, before anything is written.
    std::unique_ptr<TFormat2Keys> Keys2;
    if (Arguments.Format == 2) {
        Keys2 = std::make_unique<TFormat2Keys>(Password);
        StretchStoppably(*Keys2, Output);
        TFormat2Salt Salt{};
        if (!Keys2->Usable() || Keys2->ForWriting(Salt) == nullptr) {
            Output.Err << CliProgramName << ": "
                       << ReasonFor(ccEncrypt, Keys2->Usable() ? fcNoMemory : fcPasswordUnusable, {}) << '\n';
            return CliExitFailure;
        }
    }
    if (!Arguments.Output.empty()) {
        if (std::string Taken = OutputTaken(Arguments.Output); !Taken.empty()) {
            ReportFailure(Output, Arguments.Output, Taken);
            return CliExitFailure;
        }
        if (Arguments.Files.front() == "-")
            AllDone = EncryptStandardInput(Arguments.Output, Password, Keys2.get(), Output);
        else
            AllDone = EncryptOne(Arguments.Files.front(), Arguments.Output, Arguments.DeleteAfterEncrypt, Password,
                                 Keys2.get(), Run, Output);
    }
    for (const std::string& File : Arguments.Output.empty() ? Arguments.Files : std::vector<std::string>{}) {
        if (InterruptRequested())
            break;
        if (!EncryptOne(File, ContainerPathFor(File), Arguments.DeleteAfterEncrypt, Password, Keys2.get(), Run, Output))
            AllDone = false;
    }
    if (InterruptRequested())
        return InterruptedExitStatus();
    return AllDone ? CliExitSuccess : CliExitFailure;
}
