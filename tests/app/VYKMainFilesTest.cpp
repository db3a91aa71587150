/*
 * Checks how the main window deals with the file system around a batch: texts it must not delete,
 * containers it cannot write, the folder its dialogs open in, files dropped on the wrong page, and
 * damaged containers. The tests set up real files in a temporary folder, work the window through
 * the fixture and the dialog driver, and then compare messages, status labels and what is left on
 * disk. Message details are collected in the driver's OnMessage callback, while the message is
 * still open.
 */
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

#include "MainFormRunFixture.h"
#include "app/FileListItem.h"

namespace {

// A text that has other names is encrypted but kept, and the window says why.
TEST_F(TMainFormRunTest, ATextWithOtherHardLinksIsNotDeleted)
{
    // Deleting is switched on so that the text surviving below is due to its second name and not
    // to the option.
    DeleteAfterEncrypt = true;
    Dir.WriteFile("a.txt", "auch anderswo");
    fs::create_hard_link(Dir / "a.txt", Dir / "anderer-name.txt");
    QStringList Details;
    Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("pw"));

    EXPECT_EQ(Decrypted("a.vyk", u"pw"), QStringLiteral("auch anderswo"));
    EXPECT_TRUE(fs::exists(Dir / "a.txt"));
    EXPECT_EQ(Details, QStringList{QStringLiteral(
                           "a.txt\nDie Textdatei hat weitere Namen (harte Verknüpfungen) und wird deshalb nicht "
                           "gelöscht.")});
    // The list must agree with the disk: a text that was kept is not marked as deleted.
    EXPECT_FALSE(static_cast<TFileListItem*>(Control<QListWidget>("ListBox1")->item(0))->Deleted());
}

// What keeps the container from being written is told with the container's name, not the text's.
TEST_F(TMainFormRunTest, FailuresOfTheContainerNameTheContainer)
{
    const struct
    {
        const char* Name;
        std::function<void(const fs::path& Folder)> Prepare;
        const char* Detail;
        // Permission bits do not stop root, so that case is skipped for it; a folder in the
        // container's place and a held lock fail for any user.
        bool AsRoot; // whether it fails for root too
    } Cases[] = {
        {"a folder in its place", [](const fs::path& Folder) { fs::create_directory(Folder / "a.vyk"); },
         "a.vyk\nDas ist keine gewöhnliche Datei, sondern ein Ordner, ein Gerät oder eine Verknüpfung darauf.", true},
        {"a folder that cannot be written", [](const fs::path& Folder) { fs::permissions(Folder, fs::perms(0555)); },
         "a.vyk\nSie haben keine Berechtigung, auf die Datei zuzugreifen.", false},
        {"held open by another program", [](const fs::path&) {},
         "a.vyk\nDie Datei wird gerade von einem anderen Programm benutzt.", true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        if (!Case.AsRoot && ::geteuid() == 0)
            continue; // root may write any folder
        // Each case works in a folder of its own, named after the case, so a container or a
        // permission left by one cannot affect the next.
        const fs::path Folder = Dir / Case.Name;
        fs::create_directory(Folder);
        const fs::path Text = Folder / "a.txt";
        {
            std::ofstream(Text) << "Text";
        }
        int Held = -1;
        // This case is recognised by its name, so renaming it in the table means changing the text
        // here too. It needs the descriptor to stay open during the click, which Prepare has no
        // way to hand back.
        if (std::string(Case.Name) == "held open by another program") {
            {
                std::ofstream(Folder / "a.vyk") << "VYK earlier";
            }
            // flock locks belong to the open file description, so this lock also conflicts with a
            // separate open of the same file within this process. A read-only descriptor is enough
            // for an exclusive lock.
            Held = ::open((Folder / "a.vyk").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);
        }
        // Comes after the text is written, because in a folder set to 0555 a.txt could no longer
        // be created.
        Case.Prepare(Folder);
        QStringList Details;
        Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
        Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Folder), {QStringLiteral("a.txt")}));
        ExpectPasswordFor(QStringLiteral("pw"));
        Click("Button1");
        if (Held >= 0)
            ::close(Held);
        // Gives the write permission back, without which a normal user could not remove the
        // folder's contents afterwards.
        fs::permissions(Folder, fs::perms(0755));
        EXPECT_EQ(Details, QStringList{QString::fromUtf8(Case.Detail)});
        EXPECT_TRUE(fs::exists(Text));
        Driver->Messages.clear();
    }
}

// Either file dialog opens where the files were picked last, not in the working folder.
TEST_F(TMainFormRunTest, TheDialogsOpenWhereTheLastFilesWere)
{
    Dir.WriteFile("a.txt", "Text");
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("pw"));
    QString Shown;
    // Only reads the folder and rejects the dialog, so nothing is picked and no password prompt
    // follows.
    Driver->Expect(QStringLiteral("OpenDialog2"), [&](QWidget* Window) {
        auto* Dialog = qobject_cast<QFileDialog*>(Window);
        Shown = Dialog->directory().absolutePath();
        Dialog->reject();
    });
    Click("SpeedButton2");
    Click("Button2");
    EXPECT_TRUE(Driver->AllStepsTaken());
    EXPECT_EQ(Shown, QDir(ToQString(Dir.Path())).absolutePath());
}

// A file that the page does not take is refused with a word on what it takes.
TEST_F(TMainFormRunTest, AFileDroppedOnTheWrongPageGetsAHint)
{
    MakeContainer(Dir, "c", "Inhalt", u"pw");
    Dir.WriteFile("a.txt", "eins");
    EXPECT_FALSE(Drop({Path("c.vyk")}));
    EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(), QStringLiteral("Hier nur TXT-Dateien ablegen."));
    // Switches to the other page, which has its own status label and refuses the text just as the
    // first page refused the container.
    Click("SpeedButton2");
    EXPECT_FALSE(Drop({Path("a.txt")}));
    EXPECT_EQ(Control<QLabel>("StatusLabel2")->text(), QStringLiteral("Hier nur eine einzelne VYK-Datei ablegen."));
}

// Shown anyway, a text whose last block is damaged keeps the umlauts of its intact blocks.
TEST_F(TMainFormRunTest, ARescuedTextIsReadInTheEncodingOfItsIntactPart)
{
    // The literal is split after \x9F because the following "e" is itself a hex digit and would be
    // read as part of the escape.
    std::string Intact = "Gr\xC3\xBC\xC3\x9F"
                         "e aus K\xC3\xB6ln";
    // The text so far is 17 bytes long, as each umlaut and the ß take two; 15 dots fill it up to
    // 32, and "letzter Block" starts right after.
    Intact.resize(32, '.');
    MakeContainer(Dir, "notiz", Intact + "letzter Block", u"geheim");
    FlipLastBit(Dir / "notiz.vyk");
    Click("SpeedButton2");
    // The button the driver presses when the message appears; it has to be set before the
    // decryption starts.
    Driver->MessageButton = QStringLiteral("Text trotzdem anzeigen");
    DecryptPicked(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
    EXPECT_EQ(Driver->Messages, QStringList{WrongPassword});
    // Only the beginning is compared, since what the damaged end turns into is not fixed. Read in
    // a single-byte encoding, "ü" would appear as two characters and the comparison would fail.
    EXPECT_TRUE(Memo2().startsWith(QString::fromUtf8(Intact.data(), static_cast<qsizetype>(Intact.size()))))
        << Memo2().toStdString();
}

} // namespace
