#include <fstream>

#include "MainFormRunFixture.h"
#include "platform/desktop/QtString.h"

namespace {

const QString Mismatch = QStringLiteral("Die Passwörter stimmen nicht überein.");
const QString ShowAnyway = QStringLiteral("Text trotzdem anzeigen");

class TMainFormPasswordTest : public TMainFormRunTest
{
protected:
    enum TWay { wyButton, wyHandOff, wyDrop };

    // Decrypts the container Name with Typed the way a user reaches it, until the workflow has ended.
    void DecryptBy(TWay Way, const QString& Name, const QString& Typed)
    {
        Click("SpeedButton2");
        switch (Way) {
        case wyButton:
            DecryptPicked(Name, Typed);
            break;
        case wyHandOff: {
            Driver->Expect(QStringLiteral("InputForm"), TypePassword(Typed));
            const String Handed = ToString(Dir / Name.toStdString());
            Main->WMCopyData({0, static_cast<uint32_t>((Handed.size() + 1) * sizeof(char16_t)), Handed.c_str()});
            break;
        }
        case wyDrop:
            Driver->Expect(QStringLiteral("InputForm"), TypePassword(Typed));
            ASSERT_TRUE(Drop({ToQString(Dir / Name.toStdString())}));
            break;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return Driver->AllStepsTaken() && !Memo2().isEmpty(); }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Control<QPushButton>("Button2")->isEnabled(); }, 5000));
    }
};

// A password typed once to decrypt is offered to the next encryption, which asks for it again unless a
// container proved it right: a typo that no container could catch encrypts and deletes no text.
TEST_F(TMainFormPasswordTest, APasswordTypedOnlyToDecryptIsTypedAgainBeforeItEncrypts)
{
    const struct
    {
        const char* Name;
        TWay Way;
        size_t Size;
        const char* Typed; // "gehiem": a typo the container cannot tell
        bool AskedAgain;
        const char16_t* Written = u"geheim";
    } Cases[] = {
        {"the button, 32 bytes: no fill to tell", wyButton, 32, "gehiem", true},
        {"a second start, 32 bytes", wyHandOff, 32, "gehiem", true},
        {"a drop on page 2, 32 bytes", wyDrop, 32, "gehiem", true},
        {"the button, 32 bytes, typed right", wyButton, 32, "geheim", true},
        {"the button, 13 bytes: too little fill to prove it", wyButton, 13, "geheim", true},
        {"the button, 24 bytes: the fill proves it", wyButton, 24, "geheim", false},
        {"a second start, 24 bytes", wyHandOff, 24, "geheim", false},
        {"a drop on page 2, 24 bytes", wyDrop, 24, "geheim", false},
        // Only 16 characters are in the key: the fill proves them, not the end that was typed.
        {"the button, 24 bytes, longer than the key", wyButton, 24, "Geheim123Geheim12X", true, u"Geheim123Geheim123"},
    };
    DeleteAfterEncrypt = true;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        CurrentPassword.clear();
        CurrentPasswordProven = false;
        MakeContainer(Dir, "notiz", std::string(Case.Size, 'n'), Case.Written);
        const QString Typed = QString::fromLatin1(Case.Typed);
        DecryptBy(Case.Way, QStringLiteral("notiz.vyk"), Typed);
        ASSERT_TRUE(Driver->Messages.isEmpty());
        ASSERT_EQ(CurrentPassword, FromQString(Typed));

        // The offered password taken with Enter; asked again, the user types what they mean.
        Dir.WriteFile("a.txt", "Text");
        Click("SpeedButton1");
        Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("a.txt")}));
        Driver->Expect(QStringLiteral("InputForm"), KeepPassword());
        if (Case.AskedAgain) {
            Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("geheim")));
        }
        Click("Button1");
        EXPECT_TRUE(Driver->AllStepsTaken());
        EXPECT_TRUE(Driver->Unexpected.isEmpty()) << "no other question asked";
        if (Typed == QStringLiteral("geheim")) {
            EXPECT_TRUE(Driver->Messages.isEmpty());
            EXPECT_EQ(Decrypted("a.vyk", u"geheim"), QStringLiteral("Text"));
            EXPECT_FALSE(fs::exists(Dir / "a.txt"));
        } else {
            EXPECT_EQ(Driver->Messages, QStringList{Mismatch});
            EXPECT_TRUE(fs::exists(Dir / "a.txt")) << "the text is kept";
            EXPECT_FALSE(fs::exists(Dir / "a.vyk"));
        }
        fs::remove(Dir / "a.vyk");
        Driver->Messages.clear();
        Driver->Unexpected.clear();
    }
}

// Confirmed once by typing it twice, a password needs no second typing later, also after it opened a
// container that could not check it.
TEST_F(TMainFormPasswordTest, APasswordTypedTwiceStaysConfirmed)
{
    Dir.WriteFile("a.txt", "eins");
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("geheim"));
    ASSERT_TRUE(fs::exists(Dir / "a.vyk"));
    ASSERT_TRUE(CurrentPasswordProven);
    MakeContainer(Dir, "voll", std::string(32, 'v'), u"geheim");
    Click("SpeedButton2");
    Driver->Expect(QStringLiteral("OpenDialog2"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("voll.vyk")}));
    Driver->Expect(QStringLiteral("InputForm"), KeepPassword());
    Click("Button2");
    ASSERT_EQ(Memo2(), QString(32, u'v'));

    Dir.WriteFile("b.txt", "zwei");
    Click("SpeedButton1");
    Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("b.txt")}));
    Driver->Expect(QStringLiteral("InputForm"), KeepPassword());
    Click("Button1");
    EXPECT_TRUE(Driver->Unexpected.isEmpty()) << "not asked again";
    EXPECT_EQ(Decrypted("b.vyk", u"geheim"), QStringLiteral("zwei"));
}

// With the right password, a flipped bit in the last block looks like a wrong password. The box says so
// and offers the text anyway, which then shows with the warning beside it.
TEST_F(TMainFormPasswordTest, ATextWhoseFillFailsCanBeShownAnyway)
{
    const std::string Text = std::string(32, 'a') + "letzter Block";
    MakeContainer(Dir, "notiz", Text, u"geheim");
    FlipLastBit(Dir / "notiz.vyk");
    Click("SpeedButton2");
    for (const bool Anyway : {false, true}) {
        SCOPED_TRACE(Anyway ? "shown anyway" : "not shown");
        CurrentPassword = u"alt";
        CurrentPasswordProven = true;
        Driver->MessageButton = Anyway ? ShowAnyway : QString();
        DecryptPicked(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
        EXPECT_EQ(Driver->Messages, QStringList{WrongPassword});
        const QString Warning = Control<QLabel>("StatusLabel2")->text();
        if (Anyway) {
            EXPECT_TRUE(Memo2().startsWith(QString(32, u'a'))) << "all but the last block intact";
            EXPECT_EQ(Warning, WrongPassword);
            EXPECT_EQ(CurrentPassword, u"geheim");
            EXPECT_FALSE(CurrentPasswordProven);
        } else {
            EXPECT_TRUE(Memo2().isEmpty());
            EXPECT_TRUE(Warning.isEmpty());
            EXPECT_EQ(CurrentPassword, u"alt") << "the password just typed is not offered again";
            EXPECT_TRUE(CurrentPasswordProven);
        }
        Driver->Messages.clear();
    }
    // The next decryption takes the warning away; what stays is that the format detects no change.
    MakeContainer(Dir, "heil", "heil", u"geheim");
    Driver->MessageButton.clear();
    DecryptPicked(QStringLiteral("heil.vyk"), QStringLiteral("geheim"));
    EXPECT_EQ(Memo2(), QStringLiteral("heil"));
    EXPECT_EQ(Control<QLabel>("StatusLabel2")->text(),
              QStringLiteral("Altes Format: Änderungen an der Datei werden nicht erkannt."));
}

} // namespace
