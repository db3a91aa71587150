/*
 * Holds the wording of failure messages to what a user must be able to tell apart. Reports are
 * built by hand and passed to FailureReason, so no file is touched and a cause that is hard to
 * provoke on a real disk is as easy to check as any other. Known reports are first searched for
 * telling fragments, then the whole range of causes is swept under encrypt, decrypt and upgrade.
 * SameTextReason is compared as a full sentence instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "cli/FailureReason.h"

namespace {

// The defaults describe a source that is missing, so a case names a role or kind only where the
// wording depends on it. Fields not set here keep what TFileReport itself gives them.
TFileReport ReportOf(TFileCause Cause, TFileRole Role = frSource, TFileKind Kind = fkMissing)
{
    TFileReport Report;
    Report.Cause = Cause;
    Report.Role = Role;
    Report.FoundKind = Kind;
    return Report;
}

TEST(FailureReason, EachCauseHasItsOwnWords)
{
    // Both sizes must reach the sentence: 48 bytes present against 10000 stated.
    TFileReport Cut = ReportOf(fcIncomplete);
    Cut.BodySize = 48;
    Cut.StatedSize = 10000;
    // One cause, two limits: the report's Format picks the number. Without it set the sentence
    // gives 2147483632, which is 2^31 - 16; with 2 it gives 1125899906842624, which is 2^50.
    TFileReport TooLarge2 = ReportOf(fcTooLarge);
    TooLarge2.Format = 2;
    // Words is a fragment that may stand anywhere in the sentence. The same cause may come twice,
    // either to check two parts of one sentence (fcSourceChanged) or because the command, role or
    // kind changes the words (fcEmpty, fcNotRegular, fcTargetLink).
    const struct
    {
        TCliCommand Command;
        TFileReport Report;
        const char* Words;
    } Cases[] = {
        {ccEncrypt, ReportOf(fcNotFound), "not found"},
        {ccDecrypt, ReportOf(fcBadMagic), "not a container"},
        {ccDecrypt, ReportOf(fcBadTag), "unknown container tag"},
        {ccDecrypt, ReportOf(fcBodyNotBlocks), "damaged body"},
        {ccDecrypt, ReportOf(fcNegativeSize), "damaged header (negative size)"},
        {ccDecrypt, ReportOf(fcTooShort), "too short to be a container"},
        {ccDecrypt, ReportOf(fcWrongPassword), "wrong password"},
        {ccDecrypt, Cut, "damaged container (body holds 48 of 10000 bytes)"},
        {ccEncrypt, ReportOf(fcDiskFull), "disk full"},
        {ccEncrypt, ReportOf(fcTooLarge), "too large (a container holds at most 2147483632 bytes"},
        {ccEncrypt, TooLarge2, "too large (a container holds at most 1125899906842624 bytes"},
        {ccEncrypt, ReportOf(fcEmpty), "empty file"},
        {ccDecrypt, ReportOf(fcEmpty), "empty container"},
        {ccEncrypt, ReportOf(fcNotRegular, frSource, fkFifo), "is a FIFO"},
        {ccEncrypt, ReportOf(fcNotRegular, frTarget, fkDevice), "the container a.vyk is a device"},
        {ccEncrypt, ReportOf(fcNoAccess, frTarget), "the container a.vyk: permission denied"},
        {ccEncrypt, ReportOf(fcCollision), "another file of this run already writes a.vyk"},
        {ccEncrypt, ReportOf(fcSourceChanged), "changed"},
        {ccEncrypt, ReportOf(fcSourceIsLink), "symbolic link"},
        {ccEncrypt, ReportOf(fcSourceChanged), "container written, but the text file changed"},
        {ccEncrypt, ReportOf(fcSourceShrank), "no container was written"},
        {ccEncrypt, ReportOf(fcTargetLink, frTarget, fkRegular), "a.vyk is a symbolic link to a file that is not"},
        {ccEncrypt, ReportOf(fcTargetLink, frTarget, fkMissing), "a.vyk is a symbolic link that leads nowhere"},
        {ccEncrypt, ReportOf(fcTargetLink, frTarget, fkFifo), "a.vyk is a symbolic link to a FIFO"},
        {ccDecrypt, ReportOf(fcNoMemory), "not enough memory"},
        {ccEncrypt, ReportOf(fcNoMemory), "not enough memory"},
        {ccEncrypt, ReportOf(fcLinkLoop), "symbolic links that lead round in a circle"},
        {ccDecrypt, ReportOf(fcUnsupportedVersion), "newer format version"},
        {ccDecrypt, ReportOf(fcUnknownVersion), "damaged container (a format version that no program ever wrote)"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Words);
        // The name passed last is the container's, which the sentences about a target quote.
        const std::string Reason = FailureReason(Case.Command, Case.Report, "a.vyk");
        EXPECT_NE(Reason.find(Case.Words), std::string::npos) << Reason;
    }
}

// Every cause up to the enumeration's count, so that a new one without its words fails here.
TEST(FailureReason, EveryCauseHasDistinctWords)
{
    for (const TCliCommand Command : {ccEncrypt, ccDecrypt, ccUpgrade}) {
        SCOPED_TRACE(Command == ccEncrypt ? "encrypt" : Command == ccDecrypt ? "decrypt" : "upgrade");
        // Two causes with equal sentences fall together in the set, so its size drops below the
        // number of causes.
        std::set<std::string> Distinct;
        // The sweep counts upwards from fcNotFound, so the causes must be numbered without gaps
        // and fcCauseCount must stay last.
        for (int Cause = fcNotFound; Cause < fcCauseCount; ++Cause) {
            const std::string Reason = FailureReason(Command, ReportOf(static_cast<TFileCause>(Cause)), "a.vyk");
            EXPECT_NE(Reason, "failed") << Cause;
            Distinct.insert(Reason);
        }
        EXPECT_EQ(Distinct.size(), static_cast<size_t>(fcCauseCount - fcNotFound));
    }
}

// An upgrade replaces a container and has no text file to keep; what can stop its writing says so.
TEST(FailureReason, AnUpgradeSpeaksOfNoTextFile)
{
    // The role is the target throughout, since an upgrade writes the container itself.
    for (const TFileCause Cause :
         {fcDiskFull, fcNoMemory, fcIoError, fcNoAccess, fcInUse, fcNameTooLong, fcTooLarge, fcEmpty, fcLinkLoop}) {
        SCOPED_TRACE(Cause);
        const std::string Reason = FailureReason(ccUpgrade, ReportOf(Cause, frTarget), "a.vyk");
        EXPECT_NE(Reason, "failed");
        EXPECT_EQ(Reason.find("text file"), std::string::npos) << Reason;
    }
}

// A text named twice is told as the same file, with what really became of it.
TEST(FailureReason, ATextNamedTwiceSaysWhatBecameOfIt)
{
    // Compared whole, because the ending tells the user whether the text still exists.
    const struct
    {
        TTextOutcome Outcome;
        const char* Words;
    } Cases[] = {
        {toDeleted, "the same file as a.txt, named earlier in this run: it was encrypted into a.vyk and deleted"},
        {toEncrypted, "the same file as a.txt, named earlier in this run: it was encrypted into a.vyk and kept"},
        {toFailed, "the same file as a.txt, named earlier in this run: it was not encrypted (see above) and is kept"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(SameTextReason("a.txt", "a.vyk", Case.Outcome), Case.Words);
}

} // namespace
