// The main form's own handlers: creation and closing, the page and option buttons, the decryption
// page's workflow and the hand-off of paths from later starts. The batch runs and their pacing live in
// VYKMainRuns.cpp; the decryption stays here beside the page it fills, which keeps this file a little
// over the usual size.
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

namespace {

const QString DecryptionFailed = QStringLiteral("File decryption failed!");
const QString ShowAnyway = QStringLiteral("Text trotzdem anzeigen");
const QString StoppedPart = QStringLiteral("Entschlüsselung abgebrochen: Der Text ist unvollständig.");

// The handed-over text up to its first null, reading no further than Data says; empty when it is
// longer than MaxHandOffChars.
std::optional<String> CopyHandedOverPath(const COPYDATASTRUCT& Data)
{
    if (Data.lpData == nullptr) {
        return String();
    }
    const size_t Available = Data.cbData / sizeof(char16_t);
    const auto* Bytes = static_cast<const unsigned char*>(Data.lpData);
    String Path;
    for (size_t I = 0; I < Available; ++I) {
        char16_t Unit;
        std::memcpy(&Unit, Bytes + I * sizeof(char16_t), sizeof(Unit));
        if (Unit == u'\0') {
            break;
        }
        if (Path.size() == MaxHandOffChars) {
            return std::nullopt;
        }
        Path.push_back(Unit);
    }
    return Path;
}

} // namespace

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
    FUi->Memo2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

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

void TMainForm::Button2Click()
{
    PickFilesAndRun(FUi->Button2, FOpenDialog2, [this](const QStringList& Files) {
        if (Files.isEmpty() || !ConfirmDiscard() || !AskPassword(Files.first().toStdU16String())) {
            return;
        }
        OpenFileName2 = Files.first().toStdU16String();
        DecryptOpenFileName2();
    });
}

void TMainForm::DecryptOpenFileName2()
{
    // Changes held behind the lock come back for their own container and password, instead of its text.
    if (RestoreLockedNote(OpenFileName2)) {
        return;
    }
    CloseNote();
    FUi->Label2->setText(QStringLiteral("Dateiinhalt (%1):").arg(ToQString(ExtractFileName(OpenFileName2))));
    FUi->Memo2->clear();
    FUi->StatusLabel2->clear();
    TCurrentRun Run(FRun, this, FUi->Button2);
    ProgressBar = FUi->ProgressBar2;
    FLastPump = std::chrono::steady_clock::now();
    RunJob(&TMainForm::DecryptJob);
}

void TMainForm::DecryptJob()
{
    TStringList Lines;
    TFileReport Report;
    TLinesOptions Options;
    // Nobody looks at the text so far of a window that is closing.
    Options.DropStopped = [this] { return FCloseRequested; };
    Options.Keys2 = &ReadKeys2();
    Options.Reading.OnlyFormat2 = RefuseOriginalFormat;
    TTextShape Shape;
    Options.Shape = &Shape;
    const auto Decrypt = [&] {
        FProgress = TProgressScale();
        FLookedAt = nullptr;
        return DecryptContainerToLines(
            OpenFileName2, CurrentPassword, Lines, [this](TStream& Source) { return ShowProgress(Source); }, Report,
            Options);
    };
    int64_t Result = Decrypt();
    ProgressBar->setValue(ProgressBar->maximum());
    bool Anyway = false;
    // Only the original format's fill can fail on a damaged last block with the right password; the second
    // format's failed key check has nothing to show.
    if (Report.Cause == fcWrongPassword && ShowWrongPasswordAnyway()) {
        // A damaged last block looks like a wrong password. Read again, this time keeping the text: a
        // mistyped password on a large container then costs no garbled lines that nobody asked for.
        Options.DespiteWrongFill = true;
        Result = Decrypt();
        Anyway = Report.Cause == fcWrongPassword;
    }
    const bool WrongPassword = Report.Cause == fcWrongPassword;
    // A second-format container holds an empty text as well.
    const bool Read = Result > 0 || (Result == 0 && Report.Cause == fcNone);
    const bool Shown = Read && (!WrongPassword || Anyway) && !FCloseRequested;
    const bool Stopped = FRun != nullptr && FRun->Requested();
    // Only a text read whole, as it was written, may be edited and saved back.
    if (Shown && Report.Cause == fcNone && !Stopped) {
        TakeOpenedNote(Report.Format, Shape, Report.PasswordProven());
    }
    if (Shown) {
        FillMemo(FUi->Memo2, std::move(Lines), [this, Name = OpenFileName2] {
            // What the memo holds then is not the text: it must never be saved back.
            CloseNote();
            ShowFailure(DecryptionFailed, Name, DecryptionCauseText(fcNoMemory));
        });
    }
    if (WrongPassword) {
        if (Anyway && Result > 0) {
            FUi->StatusLabel2->setText(FileCauseText(fcWrongPassword));
        }
    } else if (Report.Cause == fcKeyCheckFailed) {
        ForgetTypedPassword();
        ShowFailure(DecryptionFailed, OpenFileName2, FileCauseText(fcKeyCheckFailed));
    } else if (!Read) {
        if (!Stopped) {
            ShowFailure(DecryptionFailed, OpenFileName2, DecryptionCauseText(Report.Cause));
        }
    } else if (Report.Cause == fcIncomplete && !Stopped) {
        ShowFailure(FileCauseText(fcIncomplete), OpenFileName2, QString());
    } else if (Report.PasswordProven()) {
        CurrentPasswordProven = true;
    }
    // The text so far of a stopped decryption must not pass for the whole.
    if (Report.Cause == fcAborted && Result > 0) {
        FUi->StatusLabel2->setText(StoppedPart);
    }
    // The original format detects no change: whoever reads it is told, also how far the password counted.
    if (Shown && Report.Format == 1 && FUi->StatusLabel2->text().isEmpty()) {
        FUi->StatusLabel2->setText(OriginalFormatNote(Report.Proof, Format1PasswordFit(CurrentPassword)));
    }
    ProgressBar->setValue(0);
}

TFormat2Keys& TMainForm::ReadKeys2()
{
    if (FReadKeys2 == nullptr || !FReadKeys2->IsFor(CurrentPassword)) {
        FReadKeys2 = std::make_unique<TFormat2Keys>(CurrentPassword);
        StretchAside(*FReadKeys2);
    }
    return *FReadKeys2;
}

void TMainForm::StretchAside(TFormat2Keys& Keys)
{
    Keys.SetStretchRunner([this](const std::function<void()>& Stretch) {
        QLabel* Words = ProgressBar == FUi->ProgressBar1 ? FUi->StatusLabel1 : FUi->StatusLabel2;
        RunAside(Stretch, ProgressBar, Words, QStringLiteral("Passwort wird verarbeitet…"));
    });
}

bool TMainForm::ShowWrongPasswordAnyway()
{
    const bool Anyway =
        !FCloseRequested && ShowFileMessage(this, FileCauseText(fcWrongPassword),
                                            ToQString(ExtractFileName(OpenFileName2)), QString(), ShowAnyway);
    if (!Anyway) {
        // Shown anyway, it stays offered, but unproven.
        ForgetTypedPassword();
    }
    if (FRun != nullptr) {
        FRun->IgnoreHeldEscape();
    }
    return Anyway;
}

void TMainForm::ForgetTypedPassword()
{
    // The password just typed is not offered again.
    CurrentPassword = FPreviousPassword;
    CurrentPasswordProven = FPreviousProven;
}

void TMainForm::WMOpenParamFile()
{
    if (!CanOpen) {
        return;
    }
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() < 2) {
        return;
    }
    OpenContainer(Arguments.at(1).toStdU16String());
}

void TMainForm::WMCopyData(const COPYDATASTRUCT& Data)
{
    if (!CanOpen) {
        return;
    }
    // The sender's memory is valid only during this call: everything later uses the copy.
    const std::optional<String> Path = CopyHandedOverPath(Data);
    if (!Path) {
        return;
    }
    OpenContainer(*Path);
}

void TMainForm::OpenContainer(const String& Path)
{
    if (!CanOpen) {
        return;
    }
    TOpenGuard Guard(*this);

    const String Candidate = ContainerPathFor(Path);
    if (Path.empty() || !FileExists(PathFromString(Candidate))) {
        return;
    }
    // The second start waits meanwhile: its file opens only once the changes were saved or let go.
    if (!ConfirmDiscard()) {
        return;
    }
    FUi->SpeedButton2->setChecked(true);
    FUi->PageControl1->setCurrentIndex(1);
    FUi->Label2->setText(QStringLiteral("Dateiinhalt:"));
    FUi->Memo2->clear();
    FUi->StatusLabel2->clear();
    if (!AskPassword(Candidate)) {
        return;
    }
    OpenFileName2 = Candidate;
    DecryptOpenFileName2();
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
