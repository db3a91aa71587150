#pragma once

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "DialogDriver.h"
#include "ScopedEnv.h"
#include "SimulatedKeyState.h"
#include "app/VYKMain.h"
#include "app/VYKVariables.h"
#include "crypto/Container.h"
#include "platform/desktop/QtString.h"
#include "util/StringList.h"

// The main window shown over a temporary folder and registry, with a driver for its dialogs.

namespace fs = std::filesystem;

inline const QString EncryptionFailed = QStringLiteral("File encryption failed!");
inline const QString DecryptionFailed = QStringLiteral("File decryption failed!");

inline String ToString(const fs::path& Path)
{
    return FromQString(QString::fromStdString(Path.string()));
}

inline QString ToQString(const fs::path& Path)
{
    return QString::fromStdString(Path.string());
}

// Writes a container for Text with the engine itself, beside nothing else.
inline void MakeContainer(const TTempDir& Dir, const std::string& Name, const std::string& Text, const String& Password)
{
    const fs::path Plain = Dir.WriteFile(Name + ".plain", Text);
    ASSERT_GT(EncryptFileToContainer(ToString(Plain), ToString(Dir / (Name + ".vyk")), Password, {}), 0);
    fs::remove(Plain);
}

// Changes one bit of a container's last byte, as damage to its last block would.
inline void FlipLastBit(const fs::path& Path)
{
    std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
    File.seekg(-1, std::ios::end);
    const char Byte = static_cast<char>(File.get() ^ 1);
    File.seekp(-1, std::ios::end);
    File.put(Byte);
}

// The engine asks the key state after every block; a pause there now and then makes a file last long
// enough to be stopped half way on any machine. Answers as Inner does, and puts the earlier source back.
class TSlowBlocks
{
public:
    explicit TSlowBlocks(TKeyStateSource Inner = CurrentKeyStateSource())
        : FPrevious(SetKeyStateSource([Inner = std::move(Inner), Blocks = 0](int Key) mutable {
              if (++Blocks % 4096 == 0)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              return Inner && Inner(Key);
          }))
    {
    }
    ~TSlowBlocks() { SetKeyStateSource(std::move(FPrevious)); }
    TSlowBlocks(const TSlowBlocks&) = delete;
    TSlowBlocks& operator=(const TSlowBlocks&) = delete;

private:
    TKeyStateSource FPrevious;
};

class TMainFormTest : public testing::Test
{
protected:
    TTempHive Hive;
    TTempDir Dir;
    TSimulatedKeyState Keys;
    std::unique_ptr<TMainForm> Main;
    std::unique_ptr<TDialogDriver> Driver;

    void SetUp() override
    {
        CurrentPassword.clear();
        CurrentPasswordProven = false;
        DeleteAfterEncrypt = false;
        Main = std::make_unique<TMainForm>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        QCoreApplication::processEvents();
        Driver = std::make_unique<TDialogDriver>();
    }
    void TearDown() override
    {
        EXPECT_TRUE(Driver->AllStepsTaken());
        Driver.reset();
        Main.reset();
        CurrentPassword.clear();
        CurrentPasswordProven = false;
        DeleteAfterEncrypt = false;
    }

    template <typename T> T* Control(const char* Name) const { return Main->findChild<T*>(QString::fromLatin1(Name)); }
    QString Label1() const { return Control<QLabel>("Label1")->text(); }
    QString Label2() const { return Control<QLabel>("Label2")->text(); }
    QString Button(const char* Name) const { return Control<QPushButton>(Name)->text(); }
    QString Memo2() const { return Control<QPlainTextEdit>("Memo2")->toPlainText(); }
    int Page() const { return Control<QStackedWidget>("PageControl1")->currentIndex(); }
    QStringList ListBox1() const
    {
        QStringList Items;
        auto* List = Control<QListWidget>("ListBox1");
        for (int I = 0; I < List->count(); ++I) {
            Items << List->item(I)->text();
        }
        return Items;
    }
    void Click(const char* Name) { QTest::mouseClick(Control<QAbstractButton>(Name), Qt::LeftButton); }

    // A password other than the prefilled and proven one is typed a second time, as the batch asks for it.
    void EncryptBatch(const QStringList& Names, const QString& Password, bool Confirmed = true)
    {
        Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), Names));
        ExpectPasswordFor(Password, Confirmed);
        Click("Button1");
    }
    void ExpectPasswordFor(const QString& Password, bool Confirmed = true)
    {
        const bool New = !CurrentPasswordProven || FromQString(Password) != CurrentPassword;
        Driver->Expect(QStringLiteral("InputForm"), TypePassword(Password));
        if (New && Confirmed) {
            Driver->Expect(QStringLiteral("InputForm"), TypePassword(Password));
        }
    }
    void DecryptPicked(const QString& Name, const QString& Password)
    {
        Driver->Expect(QStringLiteral("OpenDialog2"), ChooseFiles(ToQString(Dir.Path()), {Name}));
        Driver->Expect(QStringLiteral("InputForm"), TypePassword(Password));
        Click("Button2");
    }
    QString Decrypted(const std::string& Name, const String& Password) const
    {
        TStringList Lines;
        EXPECT_GT(DecryptContainerToLines(ToString(Dir / Name), Password, Lines, {}), 0);
        return ToQString(Lines.Text());
    }
};

// The texts of the open message box's buttons.
inline QStringList OpenMessageButtons()
{
    QStringList Texts;
    for (QWidget* Window : QApplication::topLevelWidgets()) {
        if (auto* Box = qobject_cast<QMessageBox*>(Window); Box != nullptr && Box->isVisible()) {
            for (QAbstractButton* Button : Box->buttons()) {
                Texts << Button->text();
            }
        }
    }
    return Texts;
}

// The detail of the message box on screen: the file's name and the reason.
inline QString OpenMessageDetail()
{
    for (QWidget* Window : QApplication::topLevelWidgets()) {
        if (auto* Box = qobject_cast<QMessageBox*>(Window); Box != nullptr && Box->isVisible()) {
            return Box->informativeText();
        }
    }
    return {};
}
