#include "app/VYKMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <system_error>

#include "app/MemoFill.h"
#include "app/VYKInput.h"
#include "app/VYKOptions.h"
#include "app/VYKUtils.h"
#include "app/VYKVariables.h"
#include "crypto/Container.h"
#include "formmanager/FormManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "tasks/VYKThread.h"
#include "ui_VYKMain.h"
#include "util/StringList.h"

TMainForm* MainForm = nullptr;

namespace {

constexpr size_t MaxHandedOverPath = 255;
const String ContainerExt = u".vyk";

QString ToQString(const String& S)
{
    return QString::fromStdU16String(S);
}

// A file of the batch list. The list sorts as file lists do on the desktop: letter case aside first.
class TFileListItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;

    bool operator<(const QListWidgetItem& Other) const override
    {
        const int Order = text().compare(Other.text(), Qt::CaseInsensitive);
        return Order != 0 ? Order < 0 : text() < Other.text();
    }
};

// Holds a workflow's re-entrancy guard and gives it back on every way out.
class TOpenGuard
{
public:
    explicit TOpenGuard(bool& CanOpen) : FCanOpen(CanOpen) { FCanOpen = false; }
    ~TOpenGuard() { FCanOpen = true; }
    TOpenGuard(const TOpenGuard&) = delete;
    TOpenGuard& operator=(const TOpenGuard&) = delete;

private:
    bool& FCanOpen;
};

// Disables a button for the length of a scope.
class TDisabledWhile
{
public:
    explicit TDisabledWhile(QWidget* Control) : FControl(Control) { FControl->setEnabled(false); }
    ~TDisabledWhile() { FControl->setEnabled(true); }
    TDisabledWhile(const TDisabledWhile&) = delete;
    TDisabledWhile& operator=(const TDisabledWhile&) = delete;

private:
    QWidget* FControl;
};

// Ends the task component's run however the job ends, so that the waiting workflow always goes on.
class TStopOnExit
{
public:
    explicit TStopOnExit(TObject* Sender) : FComponent(dynamic_cast<TThreadComp*>(Sender)) {}
    ~TStopOnExit()
    {
        if (FComponent != nullptr) {
            FComponent->Stop();
        }
    }
    TStopOnExit(const TStopOnExit&) = delete;
    TStopOnExit& operator=(const TStopOnExit&) = delete;

private:
    TThreadComp* FComponent;
};

// The handed-over text up to its first null, reading no further than Data says; empty when it is
// longer than MaxHandedOverPath.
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
        if (Path.size() == MaxHandedOverPath) {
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
    FUi->SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    FUi->SpeedButton3->setIconSize(QSize(20, 20));
    FUi->SpeedButton3->setToolButtonStyle(Qt::ToolButtonIconOnly);

    QFont MemoFont(QStringLiteral("Courier New"));
    MemoFont.setStyleHint(QFont::TypeWriter);
    MemoFont.setPixelSize(13);
    FUi->Memo2->setFont(MemoFont);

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
}

void TMainForm::FormCreate()
{
    // The single-instance search finds this window by its title beginning with the product name.
    setWindowTitle(ApplicationTitle.empty() ? ToQString(ProductName) : ToQString(ApplicationTitle));
    AppDataFolder = GetAppDataFolder();
    CanOpen = true;
}

void TMainForm::FormDestroy() {}

void TMainForm::FormClose() {}

void TMainForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!Event->spontaneous()) {
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent* Event)
{
    FormClose();
    QWidget::closeEvent(Event);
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
    Dialog->move(x() + (width() - Dialog->width()) / 2, y() + (height() - Dialog->height()) / 2);
    Dialog->exec();
}

void TMainForm::Button1Click()
{
    if (!CanOpen) {
        return;
    }
    TOpenGuard Guard(CanOpen);

    if (FOpenDialog1->exec() != QDialog::Accepted) {
        return;
    }
    const QStringList Files = FOpenDialog1->selectedFiles();
    if (Files.isEmpty() || !InputPassword(this, CurrentPassword)) {
        return;
    }
    if (!PasswordFitsAnsiCodePage(CurrentPassword)) {
        // The key would be made from substitutes, and the container could not be opened reliably.
        ShowMessage(QStringLiteral("The password contains characters that the Windows-1252 code page lacks; "
                                   "no file was encrypted."));
        return;
    }

    FUi->ListBox1->clear();
    for (const QString& File : Files) {
        FUi->ListBox1->addItem(new TFileListItem(File));
    }

    TDisabledWhile Busy(FUi->Button1);
    ProgressBar = FUi->ProgressBar1;
    const int Count = FUi->ListBox1->count();
    for (int I = 0; I < Count; ++I) {
        OpenFileName1 = FUi->ListBox1->item(I)->text().toStdU16String();
        FUi->Label1->setText(QStringLiteral("Dateiliste (%1):").arg(ToQString(ExtractFileName(OpenFileName1))));
        FUi->ListBox1->setCurrentRow(I);
        RunJob([this](TObject* Sender) { EncryptJob(Sender); });
        FUi->ListBox1->setCurrentRow(-1);
        FUi->ListBox1->clearSelection();
        FUi->Label1->setText(QStringLiteral("Dateiliste:"));
        if (IsKeyDown(VK_ESCAPE)) {
            break;
        }
    }
}

void TMainForm::EncryptJob(TObject* Sender)
{
    TStopOnExit Stop(Sender);
    const String Target = ChangeFileExt(OpenFileName1, ContainerExt);
    const int64_t Result = EncryptFileToContainer(OpenFileName1, Target, CurrentPassword,
                                                  [this](TStream& Source) { return ShowProgress(Source); });
    ProgressBar->setValue(ProgressBar->maximum());
    if (Result <= 0) {
        ShowMessage(QStringLiteral("File encryption failed!"));
    } else if (DeleteAfterEncrypt) {
        // A text file that cannot be deleted stays; that is not reported.
        (void)DeleteFile(PathFromString(OpenFileName1));
    }
    ProgressBar->setValue(0);
}

void TMainForm::Button2Click()
{
    if (!CanOpen) {
        return;
    }
    TOpenGuard Guard(CanOpen);

    if (FOpenDialog2->exec() != QDialog::Accepted) {
        return;
    }
    const QStringList Files = FOpenDialog2->selectedFiles();
    if (Files.isEmpty() || !InputPassword(this, CurrentPassword)) {
        return;
    }
    OpenFileName2 = Files.first().toStdU16String();
    DecryptOpenFileName2();
}

void TMainForm::DecryptOpenFileName2()
{
    FUi->Label2->setText(QStringLiteral("Dateiinhalt (%1):").arg(ToQString(ExtractFileName(OpenFileName2))));
    FUi->Memo2->clear();
    TDisabledWhile Busy(FUi->Button2);
    ProgressBar = FUi->ProgressBar2;
    RunJob([this](TObject* Sender) { DecryptJob(Sender); });
}

void TMainForm::DecryptJob(TObject* Sender)
{
    TStopOnExit Stop(Sender);
    TStringList Lines;
    const int64_t Result = DecryptContainerToLines(OpenFileName2, CurrentPassword, Lines,
                                                   [this](TStream& Source) { return ShowProgress(Source); });
    if (Result > 0) {
        FillMemo(FUi->Memo2, std::move(Lines));
    }
    ProgressBar->setValue(ProgressBar->maximum());
    if (Result <= 0) {
        ShowMessage(QStringLiteral("File decryption failed!"));
    }
    ProgressBar->setValue(0);
}

void TMainForm::RunJob(const TNotifyEvent& Job)
{
    FProgress = TProgressState();
    TThreadComp Component;
    Component.Start(Job);
    // Wakes the loop now and then even when nothing else arrives.
    QTimer KeepAwake;
    KeepAwake.start(20);
    while (Component.Running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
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
    TOpenGuard Guard(CanOpen);

    const String Candidate = ChangeFileExt(Path, ContainerExt);
    if (Path.empty() || !FileExists(PathFromString(Candidate))) {
        return;
    }
    FUi->SpeedButton2->setChecked(true);
    FUi->PageControl1->setCurrentIndex(1);
    FUi->Label2->setText(QStringLiteral("Dateiinhalt:"));
    FUi->Memo2->clear();
    if (!InputPassword(this, CurrentPassword)) {
        return;
    }
    OpenFileName2 = Candidate;
    DecryptOpenFileName2();
}

bool TMainForm::ShowProgress(TStream& Source)
{
    if (ProgressBar == nullptr) {
        return true;
    }
    const int64_t Size = std::max<int64_t>(Source.GetSize(), 0);
    if (FProgress.Stream != &Source || FProgress.Size != Size) {
        // A new stream: scale its size into the bar's 32-bit range once.
        FProgress = TProgressState();
        FProgress.Stream = &Source;
        FProgress.Size = Size;
        while ((Size >> FProgress.Shift) > INT_MAX) {
            ++FProgress.Shift;
        }
        FProgress.Maximum = static_cast<int>(Size >> FProgress.Shift);
        FProgress.Step = std::max(1, FProgress.Maximum / std::max(1, ProgressBar->width()));
        ProgressBar->setRange(0, FProgress.Maximum);
    }
    const int64_t Position = std::clamp<int64_t>(Source.GetPosition() >> FProgress.Shift, 0, FProgress.Maximum);
    const int Value = static_cast<int>(Position);
    if (FProgress.Shown >= 0 && Value - FProgress.Shown < FProgress.Step && Value != FProgress.Maximum) {
        return true;
    }
    FProgress.Shown = Value;
    ProgressBar->setValue(Value);
    return true;
}

void TMainForm::ShowMessage(const QString& Text)
{
    QMessageBox Box(QMessageBox::NoIcon, windowTitle(), Text, QMessageBox::Ok, this);
    Box.setObjectName(QStringLiteral("MessageBox"));
    Box.exec();
}
