#include <filesystem>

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

} // namespace
