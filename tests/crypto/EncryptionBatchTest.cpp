/*
 * Runs encryption batches on real files in temporary directories and checks what becomes of each
 * text and its container. A batch is made for one format and password, takes its entries one after
 * another and keeps their results by index, so a later entry can point back to an earlier one.
 * Progress callbacks and the two questions passed with an entry let the tests change the file, the
 * option or the wish to stop while an entry is under way.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "SimulatedKeyState.h"
#include "TempDir.h"
#include "crypto/Container.h"
#include "crypto/EncryptionBatch.h"
#include "crypto/Format2Keys.h"
#include "platform/files/FileSystem.h"
#include "util/StringList.h"

namespace fs = std::filesystem;

namespace {

String S(const fs::path& Path)
{
    return StringFromPath(Path);
}

const String Password = u"pw";

// Every way an entry can end, judged by the one rule that both front ends follow.
TEST(EncryptionBatch, EachEntryIsJudgedByWhatKeepsTheTextSafe)
{
    // What happens while the text is being read: nothing, more text added to the file by the
    // progress callback, or a simulated press of Escape.
    enum TDuring { dNothing, dAppend, dEscape };
    struct TCase
    {
        const char* Name;
        int Format;
        bool DeleteText;
        std::string Text;
        std::function<void(const TTempDir& Dir)> Before; // after a.txt was written
        TDuring During;
        bool StoppedAfter; // the front end tells of a stop once the container is written
        TEntryOutcome Outcome;
        TFileCause Cause;
        bool TextStays;
        bool ContainerWritten;
    };
    // Gives the text a second name. Deleting a.txt would then leave the content readable under
    // other.txt, so the entry is kept and reported.
    const auto HardLink = [](const TTempDir& Dir) { fs::create_hard_link(Dir / "a.txt", Dir / "other.txt"); };
    const std::string Long(64, 'a');
    // A text goes only when deletion was asked for and nothing speaks against it. eoKept means
    // that the container was written but the text needs attention, even with deletion off;
    // eoStopped and eoFailed leave no container. An empty text fails in format 1 but is encrypted,
    // and deleted, in format 2.
    const TCase Cases[] = {
        {"kept when not asked to delete", 1, false, "text", {}, dNothing, false, eoEncrypted, fcNone, true, true},
        {"deleted when asked", 1, true, "text", {}, dNothing, false, eoEncrypted, fcNone, false, true},
        {"changed while read, deleting off", 1, false, Long, {}, dAppend, false, eoKept, fcSourceChanged, true, true},
        {"changed while read, deleting on", 1, true, Long, {}, dAppend, false, eoKept, fcSourceChanged, true, true},
        {"other hard links", 1, true, "text", HardLink, dNothing, false, eoKept, fcSourceHasLinks, true, true},
        {"stopped as its container was named", 1, true, "text", {}, dNothing, true, eoKept, fcAborted, true, true},
        {"stopped half way", 1, true, std::string(1 << 16, 'a'), {}, dEscape, true, eoStopped, fcAborted, true, false},
        {"empty, original format", 1, true, "", {}, dNothing, false, eoFailed, fcEmpty, true, false},
        {"empty, second format", 2, true, "", {}, dNothing, false, eoEncrypted, fcNone, false, true},
        {"missing", 1, true, "", [](const TTempDir& Dir) { fs::remove(Dir / "a.txt"); }, dNothing, false, eoFailed,
         fcNotFound, false, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        const fs::path Text = Dir.WriteFile("a.txt", Case.Text);
        if (Case.Before)
            Case.Before(Dir);
        TSimulatedKeyState Keys;
        if (Case.During == dEscape)
            Keys.PressEscapeAfter(2);
        // Set at the first progress call, so the text is appended at most once. The callback
        // returns true throughout, which leaves the Escape key as the cause of the stop half way.
        bool Appended = false;
        const TProgressProc Progress = [&](TStream&) {
            if (Case.During == dAppend && !Appended)
                std::ofstream(Text, std::ios::app) << "appended while encrypting";
            Appended = true;
            return true;
        };
        TEncryptionBatch Batch(Case.Format, Password);
        const TEntryQuestions Ask{[&] { return Case.DeleteText; }, [&] { return Case.StoppedAfter; }};
        const TBatchEntry Entry = Batch.Encrypt(S(Text), S(Dir / "a.vyk"), Progress, Ask);
        EXPECT_EQ(Entry.Outcome, Case.Outcome);
        EXPECT_EQ(Entry.Cause, Case.Cause);
        // A text that is gone was not necessarily deleted by the batch: in the missing row it was
        // removed beforehand and no container was written, so Deleted has to be false.
        EXPECT_EQ(Entry.Deleted, !Case.TextStays && Case.ContainerWritten);
        EXPECT_EQ(fs::exists(Text), Case.TextStays);
        EXPECT_EQ(fs::exists(Dir / "a.vyk"), Case.ContainerWritten);
        // The batch is new for each row, so its entry has index 0.
        EXPECT_EQ(Batch.Entry(0).Outcome, Case.Outcome) << "the run remembers it";
    }
}

// Whether the text is deleted is asked once its container is written: an option changed meanwhile counts.
TEST(EncryptionBatch, TheDeletionIsAskedForOnceTheContainerIsWritten)
{
    TTempDir Dir;
    const fs::path Text = Dir.WriteFile("a.txt", std::string(1 << 16, 'a'));
    // Starts as false and is switched on by the first progress call. A batch that asked before
    // encrypting would get the old answer and keep the text.
    bool DeleteText = false;
    TEncryptionBatch Batch(1, Password);
    const TProgressProc SwitchedMeanwhile = [&](TStream&) {
        DeleteText = true;
        return true;
    };
    const TBatchEntry Entry =
        Batch.Encrypt(S(Text), S(Dir / "a.vyk"), SwitchedMeanwhile, {[&] { return DeleteText; }, {}});
    EXPECT_EQ(Entry.Outcome, eoEncrypted);
    EXPECT_TRUE(Entry.Deleted);
    EXPECT_FALSE(fs::exists(Text));
}

// Claims are made by text and container: two texts of one container name, and one text named twice, are
// told apart, each with the entry that came first.
TEST(EncryptionBatch, ALaterEntryOfTheSameContainerIsRefusedWithTheEarlierOne)
{
    TTempDir Dir;
    Dir.WriteFile("a.txt", "first");
    Dir.WriteFile("b.txt", "second");
    Dir.WriteFile("a.md", "other");
    TEncryptionBatch Batch(1, Password);
    // Answers yes to deletion for every entry, so a.txt and b.txt are already gone when the later
    // entries name their containers or texts again.
    const auto Encrypt = [&](const fs::path& Text, const fs::path& Target) {
        return Batch.Encrypt(S(Text), S(Target), TProgressProc(), {[] { return true; }, {}});
    };
    EXPECT_EQ(Encrypt(Dir / "a.txt", Dir / "a.vyk").Outcome, eoEncrypted);
    EXPECT_EQ(Encrypt(Dir / "b.txt", Dir / "b.vyk").Outcome, eoEncrypted);
    // The text differs from that of entry 0 but the container is the same, which makes it a
    // collision.
    const TBatchEntry Collision = Encrypt(Dir / "a.md", Dir / "a.vyk");
    EXPECT_EQ(Collision.Outcome, eoFailed);
    EXPECT_EQ(Collision.Cause, fcCollision);
    EXPECT_EQ(Collision.Earlier, 0u);
    // The extra dot spells the same paths differently, and the entry is still recognised although
    // b.txt no longer exists. Text and container both match entry 1 here, and the repeated text is
    // the cause that gets reported.
    const TBatchEntry Again = Encrypt(Dir.Path() / "." / "b.txt", Dir.Path() / "." / "b.vyk");
    EXPECT_EQ(Again.Outcome, eoFailed);
    EXPECT_EQ(Again.Cause, fcSameText);
    EXPECT_EQ(Again.Earlier, 1u);
    // Earlier is an index into the batch's own entries, so the caller can look up how the first
    // attempt ended.
    EXPECT_TRUE(Batch.Entry(Again.Earlier).Deleted) << "what became of it is there to be told";
    EXPECT_TRUE(fs::exists(Dir / "a.md")) << "a refused text is never deleted";
    TStringList Lines;
    EXPECT_EQ(DecryptContainerToLines(S(Dir / "a.vyk"), Password, Lines, {}), 5)
        << "the later text did not overwrite it";
}

// The second format's password is stretched once for the whole run, however many texts it writes.
TEST(EncryptionBatch, TheSecondFormatsKeyIsMadeOncePerRun)
{
    TTempDir Dir;
    TEncryptionBatch Batch(2, Password);
    ASSERT_NE(Batch.Keys2(), nullptr);
    // Making the keys ahead of the first text must not cost a second derivation later: this call
    // and the three encryptions together have to leave the count at 1.
    EXPECT_EQ(Batch.PrepareKeys(), fcNone);
    for (const char* Name : {"a", "b", "c"}) {
        const fs::path Text = Dir.WriteFile(std::string(Name) + ".txt", Name);
        EXPECT_EQ(Batch.Encrypt(S(Text), S(Dir / (std::string(Name) + ".vyk")), {}, {}).Outcome, eoEncrypted);
    }
    EXPECT_EQ(Batch.Keys2()->Derivations(), 1);
    // The original format has no such keys, so Keys2 gives null and must be checked before use.
    // PrepareKeys still reports fcNone and can be called for either format.
    TEncryptionBatch Original(1, Password);
    EXPECT_EQ(Original.Keys2(), nullptr);
    EXPECT_EQ(Original.PrepareKeys(), fcNone);
}

} // namespace
