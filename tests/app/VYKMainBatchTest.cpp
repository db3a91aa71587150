#include <QLabel>
#include <QListWidget>
#include <fstream>

#include "MainFormRunFixture.h"
#include "app/FileListItem.h"

// How the window judges each text of a batch: claims of container names, texts that changed meanwhile.

namespace {

TEST_F(TMainFormRunTest, TwoTextsOfOneContainerNameEncryptOnlyTheFirst)
{
    DeleteAfterEncrypt = true;
    Dir.WriteFile("a.TXT", "gross");
    Dir.WriteFile("a.txt", "klein");
    QStringList Details;
    Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
    EncryptBatch({QStringLiteral("a.txt"), QStringLiteral("a.TXT")}, QStringLiteral("pw"));

    ASSERT_EQ(ListBox1(), (QStringList{Path("a.TXT"), Path("a.txt")}));
    EXPECT_EQ(Driver->Messages, QStringList{EncryptionFailed});
    EXPECT_EQ(Details, QStringList{QStringLiteral(
                           "a.txt\nEine andere Datei der Liste wird bereits in dieselbe VYK-Datei verschlüsselt.")});
    EXPECT_EQ(Decrypted("a.vyk", u"pw"), QStringLiteral("gross")) << "the later file did not overwrite it";
    EXPECT_FALSE(fs::exists(Dir / "a.TXT"));
    EXPECT_TRUE(fs::exists(Dir / "a.txt")) << "a failed file is never deleted";
    auto* List = Control<QListWidget>("ListBox1");
    EXPECT_TRUE(static_cast<TFileListItem*>(List->item(0))->Deleted());
    EXPECT_TRUE(List->item(0)->font().strikeOut()) << "the deleted text is marked in the list";
    EXPECT_FALSE(static_cast<TFileListItem*>(List->item(1))->Deleted());
    EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(), QStringLiteral("1 Datei verschlüsselt, 1 fehlgeschlagen."));
}

// A text that changed while it was encrypted is kept and the user told so, whether or not it was to be
// deleted: the container holds the text as it was read, not as it is now.
TEST_F(TMainFormRunTest, ATextChangedWhileItIsEncryptedIsToldAndKept)
{
    const struct
    {
        bool DeleteAfter;
        QString Message;
    } Cases[] = {
        {false, QStringLiteral("Die VYK-Datei wurde geschrieben, die Textdatei bleibt erhalten.")},
        {true, QStringLiteral("Die Textdatei wurde nicht gelöscht.")},
    };
    const std::string Large(24 << 20, 'x');
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.DeleteAfter ? "deleting on" : "deleting off");
        DeleteAfterEncrypt = Case.DeleteAfter;
        fs::remove(Dir / "a.vyk");
        const fs::path Text = Dir.WriteFile("a.txt", Large);
        QStringList Details;
        Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
        WhileFirstFileRuns([&Text] { std::ofstream(Text, std::ios::app) << "mehr"; });
        {
            TSlowBlocks Slow;
            EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("pw"));
        }
        ASSERT_TRUE(ActedMidFile());
        EXPECT_EQ(Driver->Messages, QStringList{Case.Message});
        EXPECT_EQ(Details, QStringList{QStringLiteral("a.txt\nDie Textdatei wurde während des Verschlüsselns "
                                                      "verändert und wird deshalb nicht gelöscht.")});
        EXPECT_EQ(fs::file_size(Text), Large.size() + 4) << "the changed text is kept";
        EXPECT_TRUE(fs::exists(Dir / "a.vyk"));
        EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(), QStringLiteral("1 Datei verschlüsselt, 0 fehlgeschlagen."));
        Driver->Messages.clear();
    }
}

// Deleting switched on (as the options dialog does) while a file is encrypted counts for that file.
TEST_F(TMainFormRunTest, DeletingSwitchedOnDuringAFileCountsForIt)
{
    DeleteAfterEncrypt = false;
    Dir.WriteFile("a.txt", std::string(24 << 20, 'x'));
    WhileFirstFileRuns([] { DeleteAfterEncrypt = true; });
    {
        TSlowBlocks Slow;
        EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("pw"));
    }
    ASSERT_TRUE(ActedMidFile());
    EXPECT_TRUE(Driver->Messages.isEmpty());
    EXPECT_FALSE(fs::exists(Dir / "a.txt"));
    EXPECT_TRUE(fs::exists(Dir / "a.vyk"));
    EXPECT_TRUE(static_cast<TFileListItem*>(Control<QListWidget>("ListBox1")->item(0))->Deleted());
}

// One text named twice (here through a linked folder) is told as such, not as another text of the same
// container name, and its one container is not written twice.
TEST_F(TMainFormRunTest, ATextNamedTwiceIsToldAsTheSameText)
{
    DeleteAfterEncrypt = true;
    fs::create_directory(Dir / "echt");
    Dir.WriteFile("echt/a.txt", "eins");
    fs::create_directory_symlink(Dir / "echt", Dir / "link");
    QStringList Details;
    Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
    ExpectPasswordFor(QStringLiteral("pw"));
    ASSERT_TRUE(Drop({Path("echt/a.txt"), Path("link/a.txt")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Driver->Messages.isEmpty(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Button("Button1") == Button1Caption; }, 5000));

    EXPECT_EQ(ListBox1(), (QStringList{Path("echt/a.txt"), Path("link/a.txt")}));
    EXPECT_EQ(Driver->Messages, QStringList{EncryptionFailed});
    EXPECT_EQ(Details, QStringList{QStringLiteral("a.txt\nDiese Textdatei steht schon weiter oben in der Liste.")});
    EXPECT_EQ(Decrypted("echt/a.vyk", u"pw"), QStringLiteral("eins"));
    EXPECT_FALSE(fs::exists(Dir / "echt/a.txt"));
    EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(), QStringLiteral("1 Datei verschlüsselt, 1 fehlgeschlagen."));
}

// An empty text has a container only in the second format; there it is encrypted as any other, and
// deleted when asked.
TEST_F(TMainFormRunTest, AnEmptyTextIsEncryptedOnlyInTheSecondFormat)
{
    const struct
    {
        bool Second;
        QStringList Messages;
        QStringList Details;
        QString Status;
    } Cases[] = {
        {false,
         {EncryptionFailed},
         {QStringLiteral("leer.txt\nDie Datei ist leer; es gibt nichts zu verschlüsseln.")},
         QStringLiteral("0 Dateien verschlüsselt, 1 fehlgeschlagen.")},
        {true, {}, {}, QStringLiteral("1 Datei verschlüsselt, 0 fehlgeschlagen.")},
    };
    DeleteAfterEncrypt = true;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Second ? "second format" : "original format");
        UseSecondFormat = Case.Second;
        Dir.WriteFile("leer.txt", "");
        QStringList Details;
        Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
        EncryptBatch({QStringLiteral("leer.txt")}, QStringLiteral("pw"));
        UseSecondFormat = false;
        EXPECT_EQ(Driver->Messages, Case.Messages);
        EXPECT_EQ(Details, Case.Details);
        EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(), Case.Status);
        EXPECT_EQ(fs::exists(Dir / "leer.vyk"), Case.Second);
        EXPECT_EQ(fs::exists(Dir / "leer.txt"), !Case.Second);
        Driver->Messages.clear();
    }
    TStringList Lines;
    TFileReport Report;
    EXPECT_EQ(DecryptContainerToLines(ToString(Dir / "leer.vyk"), u"pw", Lines, {}, Report), 0);
    EXPECT_EQ(Report.Cause, fcNone);
}

} // namespace
