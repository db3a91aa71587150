// The main form's own handlers: creation and closing, the page and option buttons, the password question
// and the messages. The decryption page's workflow and the hand-off of paths from later starts live in
// VYKMainDecrypt.cpp, the batch runs and their pacing in VYKMainRuns.cpp, the notes in VYKMainNotes.cpp
// and the lock in VYKMainLock.cpp.
#include "app/VYKMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "app/ClipboardGuard.h"
#include "app/DialogOverOwner.h"
#include "app/EnterClicks.h"
#include "app/FileCauseText.h"
#include "app/FileDialogView.h"
#include "app/FileMessage.h"
#include "app/FindBar.h"
#include "app/MemoFill.h"
#include "app/PaintedIcons.h"
#include "app/RunStop.h"
#include "app/VYKInput.h"
#include "app/VYKOptions.h"
#include "app/VYKUtils.h"
#include "app/VYKVariables.h"
#include "app/WindowArrange.h"
#include "app/WorkAside.h"
#include "crypto/Container.h"
#include "crypto/ContainerFormat.h"
#include "crypto/Format2Keys.h"
#include "formmanager/FormManager.h"
#include "platform/desktop/QtString.h"
#include "platform/files/FileSystem.h"
#include "ui_VYKMain.h"
#include "util/Stream.h"
#include "util/StringList.h"
#include "util/Utils.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent), FUi(std::make_unique<Ui::TMainForm>())
{
    FUi->setupUi(this);
    FormManager1 = new TFormManager(this);
    FormManager1->setObjectName(QStringLiteral("FormManager1"));
    // Its table is empty: it keeps every designed caption and enabled state.
    FormManager1->SetAutoRes(true);
    FormManager1->SetAutoLevel(true);

    FPageButtons = new QButtonGroup(this);
    FPageButtons->setExclusive(true);
    FPageButtons->addButton(FUi->SpeedButton1, 0);
    FPageButtons->addButton(FUi->SpeedButton2, 1);
    FUi->SpeedButton3->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system"), SettingsIcon(palette())));
    FUi->SpeedButton3->setIconSize(QSize(20, 20));
    FUi->SpeedButton3->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FUi->SpeedButton3->setAccessibleName(QStringLiteral("Optionen"));
    CreateShortcuts();
    setAcceptDrops(true);

    QFont MemoFont(QStringLiteral("Courier New"));
    MemoFont.setStyleHint(QFont::TypeWriter);
    MemoFont.setPixelSize(13);
    FUi->Memo2->setFont(MemoFont);
    // Read-only, yet walked through with the keys (Ctrl+End, Page Down, selecting).
    ApplyEditMode();

    CreateOpenDialogs();
    FormManager1->Loaded(); // once every component of the form exists

    connect(FUi->SpeedButton1, &QToolButton::clicked, this, &TMainForm::SpeedButton1Click);
    connect(FUi->SpeedButton2, &QToolButton::clicked, this, &TMainForm::SpeedButton2Click);
    connect(FUi->SpeedButton3, &QToolButton::clicked, this, &TMainForm::SpeedButton3Click);
    connect(FUi->Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    connect(FUi->Button2, &QPushButton::clicked, this, &TMainForm::Button2Click);

    if (MainForm == nullptr) {
        MainForm = this;
    }
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
    if (MainForm == this) {
        MainForm = nullptr;
    }
}

void TMainForm::CreateOpenDialogs()
{
    FOpenDialog1 = new QFileDialog(this);
    FOpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    FOpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    FOpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    FOpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    FOpenDialog1->setNameFilter(QStringLiteral("Textdateien (*.txt)"));

    FOpenDialog2 = new QFileDialog(this);
    FOpenDialog2->setObjectName(QStringLiteral("OpenDialog2"));
    FOpenDialog2->setOption(QFileDialog::DontUseNativeDialog);
    FOpenDialog2->setFileMode(QFileDialog::ExistingFile);
    FOpenDialog2->setAcceptMode(QFileDialog::AcceptOpen);
    FOpenDialog2->setNameFilter(QStringLiteral("Textdateien (*.vyk)"));
    SetGermanFileDetails(FOpenDialog1);
    SetGermanFileDetails(FOpenDialog2);
}

void TMainForm::CreateShortcuts()
{
    FUi->SpeedButton1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    FUi->SpeedButton2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    FUi->SpeedButton3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    FUi->SpeedButton1->setToolTip(QStringLiteral("Verschlüsselung (Strg+1)"));
    FUi->SpeedButton2->setToolTip(QStringLiteral("Entschlüsselung (Strg+2)"));
    FUi->SpeedButton3->setToolTip(QStringLiteral("Optionen (Strg+,)"));
    const std::initializer_list<QAbstractButton*> Buttons{FUi->SpeedButton1, FUi->SpeedButton2, FUi->SpeedButton3,
                                                          FUi->Button1, FUi->Button2};
    for (QAbstractButton* Button : Buttons) {
        ClickOnEnter(Button);
    }
    // Names for screen readers; the labels, which tell the file, are their buddies.
    FUi->ListBox1->setAccessibleName(QStringLiteral("Dateiliste"));
    FUi->Memo2->setAccessibleName(QStringLiteral("Dateiinhalt"));
    FUi->Label1->setBuddy(FUi->ListBox1);
    FUi->Label2->setBuddy(FUi->Memo2);

    auto* Find = new TFindBar(FUi->Memo2, FUi->Panel3);
    FUi->Panel3Layout->insertWidget(FUi->Panel3Layout->indexOf(FUi->Memo2), Find);
    auto* FindKey = new QShortcut(QKeySequence::Find, this);
    connect(FindKey, &QShortcut::activated, this, [this, Find] {
        if (FUi->PageControl1->currentIndex() == 1)
            Find->Open();
    });
}

void TMainForm::FormCreate()
{
    // The single-instance search finds this window by its title beginning with the product name.
    setWindowTitle(ApplicationTitle.empty() ? ToQString(ProductName) : ToQString(ApplicationTitle));
    AppDataFolder = GetAppDataFolder();
    CreateNoteCommands();
    CreateLock();
    CanOpen = true;
}

void TMainForm::FormDestroy() {}

// Kept while the window is still shown: once hidden, its frame is gone and only the inner corner is known.
void TMainForm::FormClose()
{
    // Nothing of a note stays in the clipboard, nor goes to a clipboard manager, once the window is gone.
    FClipboard->ClearOwn();
    FormManager1->WritePlacement(this);
}

void TMainForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!Event->spontaneous()) {
        FormShow();
    }
}

void TMainForm::FormShow()
{
    // Queued, so that the container opens from the event loop once the window is on screen.
    QMetaObject::invokeMethod(this, &TMainForm::WMOpenParamFile, Qt::QueuedConnection);
}

void TMainForm::SpeedButton1Click()
{
    FUi->SpeedButton1->setChecked(true);
    FUi->PageControl1->setCurrentIndex(0);
}

void TMainForm::SpeedButton2Click()
{
    FUi->SpeedButton2->setChecked(true);
    FUi->PageControl1->setCurrentIndex(1);
}

void TMainForm::SpeedButton3Click()
{
    auto Dialog = std::make_unique<TOptionsForm>(this);
    OptionsForm = Dialog.get();
    const std::unique_ptr<TOptionsForm*, void (*)(TOptionsForm**)> Forget(&OptionsForm,
                                                                          [](TOptionsForm** Form) { *Form = nullptr; });
    CentreOver(Dialog.get(), this);
    RunOverOwner(Dialog.get(), this);
    ApplyLockOptions();
}

bool TMainForm::AskPassword(const String& ForFile)
{
    FPreviousPassword = CurrentPassword;
    FPreviousProven = CurrentPasswordProven;
    if (!InputPassword(this, CurrentPassword, ForFile)) {
        return false;
    }
    // Typed once to decrypt, a new password proves nothing until a container says it is right.
    if (CurrentPassword != FPreviousPassword) {
        CurrentPasswordProven = false;
    }
    return true;
}

void TMainForm::PickFilesAndRun(QPushButton* Button, QFileDialog* Dialog,
                                const std::function<void(const QStringList&)>& Work)
{
    if (FRun != nullptr && FRun->Button() == Button) {
        FRun->Request();
        return;
    }
    if (!CanOpen) {
        return;
    }
    TOpenGuard Guard(*this);
    if (Dialog->exec() != QDialog::Accepted) {
        return;
    }
    // Either dialog opens next where the files were picked last.
    for (QFileDialog* Each : {FOpenDialog1, FOpenDialog2}) {
        Each->setDirectory(Dialog->directory());
    }
    Work(Dialog->selectedFiles());
}

void TMainForm::ShowFailure(const QString& Text, const String& Path, const QString& Reason)
{
    // While the window closes, nobody is there to answer a box.
    if (FCloseRequested) {
        return;
    }
    ShowFileMessage(this, Text, ToQString(ExtractFileName(Path)), Reason);
    if (FRun != nullptr) {
        FRun->IgnoreHeldEscape();
    }
}

void TMainForm::ShowMessage(const QString& Text)
{
    QMessageBox Box(QMessageBox::Warning, windowTitle(), Text, QMessageBox::Ok, this);
    Box.setObjectName(QStringLiteral("MessageBox"));
    UseOwnButtonCaptions(Box);
    Box.exec();
}
