#include "cli/CliEncrypt.h"

#include <string>
#include <vector>

#include "cli/FailureReason.h"
#include "cli/StoppableStretch.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerSave.h"
#include "crypto/EncryptionBatch.h"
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

// One encryption run, and for each of its entries the text's name as given and its container's, so that
// a text named again can be told as the same file.
struct TEncryptRun
{
    struct TNames
    {
        std::string File;
        std::string Container;
    };
    TEncryptRun(int Format, const String& Password) : Batch(Format, Password) {}
    TEncryptionBatch Batch;
    std::vector<TNames> Entries; // by the batch's entry number
};

TTextOutcome TextOutcomeOf(const TBatchEntry& Entry)
{
    if (Entry.Deleted)
        return toDeleted;
    return Entry.Outcome == eoEncrypted || Entry.Outcome == eoKept ? toEncrypted : toFailed;
}

// The words for an entry that did not end as asked, or empty; Done tells whether it still counts as done.
std::string WordsFor(const TBatchEntry& Entry, const std::string& Target, bool DeleteAfterEncrypt,
                     const TEncryptRun& Run, bool& Done)
{
    Done = false;
    switch (Entry.Outcome) {
    case eoEncrypted:
        Done = true;
        return {};
    case eoStopped:
        return AbortedReason;
    case eoKept:
        if (Entry.Cause != fcAborted)
            break;
        Done = true;
        return "stopped as its container " + Target + " was put in place: the container is written" +
               (DeleteAfterEncrypt ? ", and the text file is kept" : "");
    case eoFailed:
        if (Entry.Cause != fcSameText)
            break;
        const TEncryptRun::TNames& Earlier = Run.Entries[Entry.Earlier];
        return SameTextReason(Earlier.File, Earlier.Container, TextOutcomeOf(Run.Batch.Entry(Entry.Earlier)));
    }
    TFileReport Report = Entry.Report;
    Report.Cause = Entry.Cause;
    return FailureReason(ccEncrypt, Report, Target);
}

// Encrypts one file; true when its container is complete and the text is as it was read (and deleted
// when asked).
bool EncryptOne(const std::string& File, const std::string& Target, bool DeleteAfterEncrypt, TEncryptRun& Run,
                const TCliOutput& Output)
{
    std::string Reason = Unusable(File);
    if (Reason.empty() && Target == File && Target == ContainerPathFor(File))
        Reason = std::string("already has the ") + ContainerExtension + " extension";
    if (!Reason.empty()) {
        ReportFailure(Output, File, Reason);
        return false;
    }
    TBatchEntry Entry;
    {
        auto Progress = ProgressFor(Output, File);
        const TEntryQuestions Ask{[DeleteAfterEncrypt] { return DeleteAfterEncrypt; },
                                  [] { return InterruptRequested(); }};
        Entry = Run.Batch.Encrypt(EnginePath(File), EnginePath(Target), ProcOf(Progress), Ask);
    }
    Run.Entries.push_back({File, Target});
    bool Done = false;
    Reason = WordsFor(Entry, Target, DeleteAfterEncrypt, Run, Done);
    if (!Reason.empty())
        ReportFailure(Output, File, Reason);
    return Done;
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
bool EncryptStandardInput(const std::string& Output, const TWriteKey& Key, const TCliOutput& Out)
{
    TSecretBytes Text;
    if (!ReadAllOfStandardInput(Text)) {
        ReportFailure(Out, "-", InterruptRequested() ? AbortedReason : "cannot read the text from standard input");
        return false;
    }
    TMemoryStream Plain(std::move(Text));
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
    TEncryptRun Run(Arguments.Format == 2 ? 2 : 1, Password);
    // One stretching of the password for the whole run, before anything is written.
    if (TFormat2Keys* Keys2 = Run.Batch.Keys2()) {
        StretchStoppably(*Keys2, Output);
        if (const TFileCause Cause = Run.Batch.PrepareKeys(); Cause != fcNone) {
            Output.Err << CliProgramName << ": " << ReasonFor(ccEncrypt, Cause, {}) << '\n';
            return CliExitFailure;
        }
    }
    if (!Arguments.Output.empty()) {
        if (std::string Taken = OutputTaken(Arguments.Output); !Taken.empty()) {
            ReportFailure(Output, Arguments.Output, Taken);
            return CliExitFailure;
        }
        if (Arguments.Files.front() == "-")
            AllDone = EncryptStandardInput(Arguments.Output, Run.Batch.Key(), Output);
        else
            AllDone = EncryptOne(Arguments.Files.front(), Arguments.Output, Arguments.DeleteAfterEncrypt, Run, Output);
    }
    for (const std::string& File : Arguments.Output.empty() ? Arguments.Files : std::vector<std::string>{}) {
        if (InterruptRequested())
            break;
        if (!EncryptOne(File, ContainerPathFor(File), Arguments.DeleteAfterEncrypt, Run, Output))
            AllDone = false;
    }
    if (InterruptRequested())
        return InterruptedExitStatus();
    return AllDone ? CliExitSuccess : CliExitFailure;
}
