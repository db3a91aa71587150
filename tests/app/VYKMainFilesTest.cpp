#include <filesystem>
#include <fstream>

#include "MainFormRunFixture.h"
#include "app/FileListItem.h"

namespace {

// A text that has other names is encrypted but kept, and the window says why.
TEST_F(TMainFormRunTest, ATextWithOtherHardLinksIsNotDeleted)
{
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
    EXPECT_FALSE(static_cast<TFileListItem*>(Control<QListWidget>("ListBox1")->item(0))->Deleted());
}

// Shown anyway, a text whose last block is damaged keeps the umlauts of its intact blocks.
TEST_F(TMainFormRunTest, ARescuedTextIsReadInTheEncodingOfItsIntactPart)
{
    std::string Intact = "Gr\xC3\xBC\xC3\x9F"
                         "e aus K\xC3\xB6ln";
    Intact.resize(32, '.');
    MakeContainer(Dir, "notiz", Intact + "letzter Block", u"geheim");
    {
        std::fstream File(Dir / "notiz.vyk", std::ios::in | std::ios::out | std::ios::binary);
        File.seekg(-1, std::ios::end);
        const char Byte = static_cast<char>(File.get() ^ 1);
        File.seekp(-1, std::ios::end);
        File.put(Byte);
    }
    Click("SpeedButton2");
    Driver->MessageButton = QStringLiteral("Text trotzdem anzeigen");
    DecryptPicked(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
    EXPECT_EQ(Driver->Messages, QStringList{WrongPassword});
    EXPECT_TRUE(Memo2().startsWith(QString::fromUtf8(Intact.data(), static_cast<qsizetype>(Intact.size()))))
        << Memo2().toStdString();
}

} // namespace
