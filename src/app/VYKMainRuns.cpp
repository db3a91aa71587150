#include "app/VYKMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "app/DialogOverOwner.h"
#include "app/DroppedFiles.h"
#include "app/FileCauseText.h"
#include "app/FileListItem.h"
#include "app/RunStop.h"
#include "app/VYKInput.h"
#include "app/VYKOptions.h"
#include "app/VYKUtils.h"
#include "app/VYKVariables.h"
#include "crypto/ContainerFormat.h"
#include "crypto/EncryptionBatch.h"
#include "crypto/Format2Keys.h"
#include "platform/desktop/QtString.h"
#include "platform/keystate/KeyState.h"
#include "ui_VYKMain.h"
#include "util/AnsiCodePage.h"
#include "util/Stream.h"
#include "util/Utils.h"

// The main window's runs: the batch encryption, files dropped on a page, how a run goes on while the
// window keeps answering, and how closing the window ends one.

namespace {

// While a file is worked on, the window answers its events this often.
constexpr std::chrono::milliseconds PumpInterval{30};
// Reading the stream's place and the clock costs about as much as decrypting a block, while a large
// file's bar moves by a pixel only every few thousand blocks. So the window looks once every 256 blocks
// (4 KiB, still far finer than a pixel of the bar or a frame of the screen), and at once at a new stream.
constexpr unsigned LookEveryBlocks = 256;

const QString EncryptionFailed = QStringLiteral("File encryption failed!");
// Said of a text that changed while it was encrypted when deleting is off: the container holds it as read.
const QString TextKeptChanged = QStringLiteral("Die VYK-Datei wurde geschrieben, die Textdatei bleibt erhalten.");

QString BatchStatus(int Encrypted, int Failed, bool Stopped)
{
    const QString Files = Encrypted == 1 ? QStringLiteral("1 Datei verschlüsselt")
                                         : QStringLiteral("%1 Dateien verschlüsselt").arg(Encrypted);
    const QString Status = QStringLiteral("%1, %2 fehlgeschlagen.").arg(Files).arg(Failed);
    return Stopped ? QStringLiteral("Abgebrochen: ") + Status : Status;
}

// A progress bar repaints at once whenever its picture changes, which on a fast file costs more than
// the file itself; the value is set now and painted when the window next answers its events.
void SetValuePaintedLater(QProgressBar* Bar, int Value)
{
    Bar->setUpdatesEnabled(false);
    Bar->setValue(Value);
    Bar->setUpdatesEnabled(true);
}

} // namespace

void TMainForm::Button1Click()
{
    PickFilesAndRun(FUi->Button1, FOpenDialog1, [this](const QStringList& Files) { EncryptFiles(Files); });
}

void TMainForm::EncryptFiles(const QStringList& Files)
{
    const TPassword Prefilled = CurrentPassword;
    const bool PrefillProven = CurrentPasswordProven;
    if (Files.isEmpty() || !InputPassword(this, CurrentPassword)) {
        return;
    }
    if (CurrentPassword != Prefilled) {
        CurrentPasswordProven = false;
    }
    // The second format takes the whole password in any script.
    if (!UseSecondFormat && !PasswordFitsAnsiCodePage(CurrentPassword)) {
        // The key would be made from substitutes, and the container could not be opened reliably.
        CurrentPassword = Prefilled;
        ShowMessage(QStringLiteral("Das Passwort enthält Zeichen, die es in Windows-1252 nicht gibt. "
                                   "Es wurde keine Datei verschlüsselt."));
        return;
    }
    // A password is typed twice unless it is the offered one and that is proven, so that no text is
    // encrypted (and deleted) under a typo, also not one typed only to decrypt.
    if (!CurrentPasswordProven && !ConfirmPassword(this, CurrentPassword)) {
        CurrentPassword = Prefilled;
        CurrentPasswordProven = PrefillProven;
        return;
    }
    CurrentPasswordProven = true;

    FUi->ListBox1->clear();
    for (const QString& File : Files) {
        FUi->ListBox1->addItem(new TFileListItem(File));
    }
    FUi->StatusLabel1->clear();

    TCurrentRun Run(FRun, this, FUi->Button1);
    // One stretching of the password for the whole batch.
    TEncryptionBatch Batch(UseSecondFormat ? 2 : 1, CurrentPassword);
    if (TFormat2Keys* Keys2 = Batch.Keys2()) {
        StretchAside(*Keys2);
    }
    FEncryption = &Batch;
    FBatch = TBatchCount();
    ProgressBar = FUi->ProgressBar1;
    FLastPump = std::chrono::steady_clock::now();
    const int Count = FUi->ListBox1->count();
    for (int I = 0; I < Count && !FRun->Requested(); ++I) {
        OpenFileName1 = FromQString(FUi->ListBox1->item(I)->text());
        FUi->Label1->setText(QStringLiteral("Dateiliste (%1):").arg(ToQString(ExtractFileName(OpenFileName1))));
        FUi->ListBox1->setCurrentRow(I);
        RunJob(&TMainForm::EncryptJob);
        FUi->ListBox1->setCurrentRow(-1);
        FUi->ListBox1->clearSelection();
        FUi->Label1->setText(QStringLiteral("Dateiliste:"));
        if (IsKeyDown(VK_ESCAPE)) {
            break;
        }
    }
    FEncryption = nullptr;
    FUi->StatusLabel1->setText(BatchStatus(FBatch.Encrypted, FBatch.Failed, FRun->Requested()));
}

void TMainForm::EncryptJob()
{
    if (FEncryption == nullptr) {
        return;
    }
    const String Target = ContainerPathFor(OpenFileName1);
    const TProgressProc Progress = [this](TStream& Source) { return ShowProgress(Source); };
    // The option may change while the file is worked on; it counts as it is when the file is done.
    const TEntryQuestions Ask{[] { return DeleteAfterEncrypt; },
                              [this] { return FRun != nullptr && FRun->Requested(); }};
    const TBatchEntry Entry = FEncryption->Encrypt(OpenFileName1, Target, Progress, Ask);
    SetValuePaintedLater(ProgressBar, ProgressBar->maximum());
    switch (Entry.Outcome) {
    case eoFailed:
        ++FBatch.Failed;
        // A failure of the container names the container, not the text.
        ShowFailure(EncryptionFailed, Entry.Report.Role == frTarget ? Target : OpenFileName1,
                    FileCauseText(Entry.Cause));
        break;
    case eoStopped:
        // A file abandoned because the user stopped the run is no failure to report.
        break;
    case eoEncrypted:
    case eoKept:
        ++FBatch.Encrypted;
        if (Entry.Deleted) {
            if (auto* Item = dynamic_cast<TFileListItem*>(FUi->ListBox1->currentItem())) {
                Item->MarkDeleted();
            }
        } else if (Entry.Outcome == eoKept && Entry.Cause != fcAborted) {
            ShowFailure(DeleteAfterEncrypt ? QStringLiteral("Die Textdatei wurde nicht gelöscht.") : TextKeptChanged,
                        OpenFileName1, FileCauseText(Entry.Cause));
        }
        break;
    }
    SetValuePaintedLater(ProgressBar, 0);
}

void TMainForm::RunJob(void (TMainForm::*Job)())
{
    // The window answers between files as it does within one, when its turn has come; the job itself
    // starts at once, so that a batch waits for nothing between its files.
    PumpEvents();
    if (FRun != nullptr && FRun->Requested()) {
        return;
    }
    FProgress = TProgressScale();
    FLookedAt = nullptr;
    (this->*Job)();
}

bool TMainForm::ShowProgress(TStream& Source)
{
    if (&Source == FLookedAt && --FLookCountdown != 0) {
        return true;
    }
    FLookedAt = &Source;
    FLookCountdown = LookEveryBlocks;
    if (ProgressBar != nullptr) {
        if (FProgress.Restart(&Source, std::max<int64_t>(Source.GetSize(), 0), ProgressBar->width())) {
            ProgressBar->setRange(0, FProgress.Maximum());
        }
        if (const std::optional<int> Value = FProgress.ValueFor(Source.GetPosition())) {
            SetValuePaintedLater(ProgressBar, *Value);
        }
    }
    PumpEvents();
    return true;
}

void TMainForm::PumpEvents()
{
    const auto Now = std::chrono::steady_clock::now();
    if (Now - FLastPump < PumpInterval) {
        return;
    }
    FLastPump = Now;
    // Every workflow is guarded and the run's button only stops it, so nothing started here can
    // reach into the file being worked on.
    QCoreApplication::processEvents();
}

QStringList TMainForm::DroppedForPage(const QMimeData* Data, int Page) const
{
    if (Page == 0) {
        return DroppedFiles(Data, QStringLiteral(".txt"));
    }
    const QStringList Containers = DroppedFiles(Data, QString::fromLatin1(ContainerExtension));
    return Containers.size() == 1 && Data->urls().size() == 1 ? Containers : QStringList();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* Event)
{
    const int Page = FUi->PageControl1->currentIndex();
    if (CanOpen && !DroppedForPage(Event->mimeData(), Page).isEmpty()) {
        Event->acceptProposedAction();
    } else if (CanOpen && Event->mimeData()->hasUrls()) {
        // Refused files get a word on what this page takes.
        (Page == 0 ? FUi->StatusLabel1 : FUi->StatusLabel2)
            ->setText(Page == 0 ? QStringLiteral("Hier nur TXT-Dateien ablegen.")
                                : QStringLiteral("Hier nur eine einzelne VYK-Datei ablegen."));
    }
}

void TMainForm::dropEvent(QDropEvent* Event)
{
    const int Page = FUi->PageControl1->currentIndex();
    const QStringList Files = DroppedForPage(Event->mimeData(), Page);
    if (!CanOpen || Files.isEmpty()) {
        return;
    }
    Event->acceptProposedAction();
    // The program the files came from waits for the drop to end: the workflow starts afterwards.
    QTimer::singleShot(0, this, [this, Files, Page] { OpenDroppedFiles(Files, Page); });
}

void TMainForm::OpenDroppedFiles(const QStringList& Files, int Page)
{
    if (!CanOpen) {
        return;
    }
    TOpenGuard Guard(*this);
    if (Page == 0) {
        EncryptFiles(Files);
        return;
    }
    if (!ConfirmDiscard() || !AskPassword(FromQString(Files.first()))) {
        return;
    }
    OpenFileName2 = FromQString(Files.first());
    DecryptOpenFileName2();
}

void TMainForm::closeEvent(QCloseEvent* Event)
{
    if (DialogOpen()) {
        // The close box cancels the prompt or the options as their Abbruch would, and the window stays.
        // When the program is to end, its dialogs were told to answer; try again then.
        Event->ignore();
        (void)CancelDialogOf(this);
        if (FCloseRequested) {
            QTimer::singleShot(10, this, &QWidget::close);
        }
        return;
    }
    if (!CanOpen) {
        // The run stops as with Escape; the window closes once its workflow has ended.
        Event->ignore();
        FCloseRequested = true;
        if (FRun != nullptr) {
            FRun->Request();
        }
        return;
    }
    if (NoteModified() || FLocked.Held) {
        TOpenGuard Guard(*this);
        if (!ConfirmDiscard() || !ConfirmDropLocked()) {
            Event->ignore();
            return;
        }
    }
    FCloseRequested = false;
    FormClose();
    QWidget::closeEvent(Event);
}

void TMainForm::TerminationRequested()
{
    FCloseRequested = true;
    if (FRun != nullptr) {
        FRun->Request();
    }
    for (QWidget* Window : QApplication::topLevelWidgets()) {
        if (auto* Dialog = qobject_cast<QDialog*>(Window); Dialog != nullptr && Dialog->isVisible()) {
            Dialog->reject();
        }
    }
    // From the event loop, once the answered dialogs' loops have ended.
    QTimer::singleShot(0, this, &QWidget::close);
}

bool TMainForm::DialogOpen() const
{
    return InputForm != nullptr || OptionsForm != nullptr || QApplication::activeModalWidget() != nullptr;
}

TMainForm::TOpenGuard::TOpenGuard(TMainForm& Form) : FForm(Form)
{
    FForm.CanOpen = false;
}

TMainForm::TOpenGuard::~TOpenGuard()
{
    FForm.CanOpen = true;
    if (FForm.FCloseRequested) {
        QTimer::singleShot(0, &FForm, &QWidget::close);
    }
}
