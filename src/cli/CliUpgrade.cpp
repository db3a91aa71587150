/*
 * Runs the upgrade command: it prepares the key objects once for the whole run, then hands them to
 * the engine file by file and turns each outcome into a message and a result. RunUpgrade receives
 * the old password ready made and takes a new one from the same source only if asked. UpgradeOne
 * handles a single file, and UnprovenReason and UpgradeFailure supply its words. A file that fails
 * does not end the run; it only changes the exit status. A stop request does end it, between two
 * files at the latest.
 */
#include "cli/CliUpgrade.h"

#include <memory>

#include "cli/FailureReason.h"
#include "cli/PasswordPrompt.h"
#include "cli/StoppableStretch.h"
#include "crypto/ContainerUpgrade.h"
#include "crypto/Format2Keys.h"
#include "platform/memory/SecureWipe.h"
#include "platform/terminal/Signals.h"
#include "util/Unicode.h"

namespace {

constexpr const char* LeftAsItWas = "; the file is left as it was";

// Why the original format cannot prove the password, and what the user may do about it.
std::string UnprovenReason(TPasswordProof Proof, const std::string& File)
{
    const std::string Look = "; look at its text with 'kelbraxo-cli decrypt " + File +
                             "', and if it reads right, upgrade it with --unverified";
    switch (Proof) {
    case ppShortFill:
        return "the password cannot be proven: the text ends too near the end of its last block for the "
               "original format to tell a wrong password" +
               Look;
    case ppExtraBlocks:
        return "the password cannot be proven: the container holds blocks beyond its stated size, which the "
               "original format never checks" +
               Look;
    case ppPasswordCut:
        return "the password is longer than the 16 characters that the original format's key holds, so its "
               "end is not proven and would become the new container's; give a new one with --new-password, "
               "or upgrade with --unverified to keep it";
    // This case offers no --unverified, unlike the other ones.
    case ppPasswordReplaced:
        return "characters of the password that Windows-1252 lacks were read as '?', so the password is not "
               "proven; give a new one with --new-password";
    default:
        return "the password cannot be proven for this container" + Look;
    }
}

std::string UpgradeFailure(const TUpgradeReport& Report, const std::string& File)
{
    // The two causes with details of their own get their words here, before FailureReason could
    // answer with its general row for them.
    switch (Report.File.Cause) {
    case fcUnproven:
        return UnprovenReason(Report.File.Proof, File) + LeftAsItWas;
    case fcHardLinked:
        // The link count includes the name being upgraded, so 3 links are reported as 2 others.
        return "the container has " + std::to_string(Report.Links - 1) +
               " other hard link(s), which would keep the original format and its password under the other "
               "names" +
               LeftAsItWas;
    // Without a regular file under that name there is nothing to call "left as it was", so the
    // ending is dropped.
    case fcNotFound:
    case fcNotRegular:
        return FailureReason(ccUpgrade, Report.File, File);
    default:
        return FailureReason(ccUpgrade, Report.File, File) + LeftAsItWas;
    }
}

// Upgrades one container; true when it is in the second format afterwards.
bool UpgradeOne(const std::string& File, const String& Password, TFormat2Keys& ReadKeys, TFormat2Keys& WriteKeys,
                const TUpgradeOptions& Options, const TCliOutput& Output)
{
    if (!IsValidUtf8(File)) {
        ReportFailure(Output, File, "the file name is not valid UTF-8");
        return false;
    }
    TUpgradeReport Report;
    TUpgradeOutcome Outcome;
    {
        // The inner scope destroys the progress object before anything is reported; a progress
        // line still on screen would run into the messages below.
        auto Progress = ProgressFor(Output, File);
        Outcome =
            UpgradeContainer(Utf8ToString(File), Password, ReadKeys, WriteKeys, Options, ProcOf(Progress), Report);
    }
    switch (Outcome) {
    case uoUpgraded:
        // The stop came too late to prevent the replacement, so the user is told, yet the file
        // counts as done. RunUpgrade sees the same request afterwards and returns the interrupted
        // status.
        if (InterruptRequested())
            ReportFailure(Output, File, "stopped as the new container was put in place: it is now in format 2");
        if (Report.ReadOnly)
            ReportNote(Output, File, "the container was read-only; its replacement is read-only too");
        return true;
    case uoAlreadyFormat2:
        ReportNote(Output, File, "already in format 2 and intact; left as it is");
        return true;
    case uoFailed:
        break;
    }
    // A stop request alone does not prove that it caused the failure. If the engine names another
    // cause, such as a full disk, that cause is shown and not "aborted".
    const bool Stopped = InterruptRequested() && (Report.File.Cause == fcAborted || Report.File.Cause == fcNone);
    ReportFailure(Output, File, Stopped ? std::string(AbortedReason) + LeftAsItWas : UpgradeFailure(Report, File));
    return false;
}

} // namespace

int RunUpgrade(const TCliArguments& Arguments, const String& Password, TPasswordSource& Source,
               const TCliOutput& Output)
{
    TUpgradeOptions Options;
    Options.Unverified = Arguments.Unverified;
    Options.NewPassword = Arguments.NewPassword;
    Options.Reading.AllowReplacedPassword = Arguments.AllowReplacedCharacters;

    TFormat2Keys ReadKeys(Password);
    // The runner has to be set before the first use of the keys that stretches the password, or
    // that stretch could not be stopped.
    StretchStoppably(ReadKeys, Output);
    std::unique_ptr<TFormat2Keys> NewKeys;
    if (Arguments.NewPassword) {
        // The old password has already been taken from this source, so a password file or piped
        // input gives its next line here.
        TPasswordOutcome New = ObtainPassword(Source, puNewPassword);
        if (New.Status == psInterrupted)
            return InterruptedExitStatus();
        if (New.Status != psOk) {
            Output.Err << CliProgramName << ": " << New.Error << '\n';
            return CliExitFailure;
        }
        NewKeys = std::make_unique<TFormat2Keys>(New.Password);
        StretchStoppably(*NewKeys, Output);
    }
    // Without --new-password both names refer to one object, so reading and writing share the same
    // password and keys.
    TFormat2Keys& WriteKeys = NewKeys ? *NewKeys : ReadKeys;
    // Checked once before the loop, so an unusable password gives one message instead of one for
    // each file. The empty container name does no harm, since the words for this cause do not
    // contain it.
    if (!WriteKeys.Usable() || !ReadKeys.Usable()) {
        TFileReport Report;
        Report.Cause = fcPasswordUnusable;
        Output.Err << CliProgramName << ": " << FailureReason(ccUpgrade, Report, {}) << '\n';
        return CliExitFailure;
    }

    bool AllDone = true;
    for (const std::string& File : Arguments.Files) {
        if (InterruptRequested())
            break;
        // One failure is remembered to the end: with three files of which the second fails, the
        // third is still upgraded and the run returns CliExitFailure.
        if (!UpgradeOne(File, Password, ReadKeys, WriteKeys, Options, Output))
            AllDone = false;
    }
    // A stop request outranks the result of the files, even if all of them were upgraded.
    if (InterruptRequested())
        return InterruptedExitStatus();
    return AllDone ? CliExitSuccess : CliExitFailure;
}
