// The window locks itself when left alone: after a time without input it forgets the shown text, the
// passwords and the stretched keys, clears what it put in the clipboard and shows the page as at start.
// A note with unsaved changes cannot be asked about when nobody is there, and its changes must not be
// lost: they stay in secret memory behind the lock, not on screen, and come back when the user opens the
// same container with its password again (a new note: Neue Notiz, with the password typed before).
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstring>

#include "app/ClipboardGuard.h"
#include "app/FindBar.h"
#include "app/IdleLock.h"
#include "app/MemoView.h"
#include "app/Question.h"
#include "app/VYKInput.h"
#include "app/VYKMain.h"
#include "app/VYKUtils.h"
#include "app/VYKVariables.h"
#include "crypto/Format2Keys.h"
#include "platform/desktop/QtString.h"
#include "platform/desktop/SessionLock.h"
#include "ui_VYKMain.h"

void TMainForm::CreateLock()
{
    FClipboard = new TClipboardGuard(this);
    FClipboard->SetClearAfter(ClipboardClearSeconds);
    connect(static_cast<TMemoView*>(FUi->Memo2), &TMemoView::TextOffered, FClipboard, &TClipboardGuard::Offered);
    FIdleLock = new TIdleLock(this, [this] { return LockNow(); });
    FIdleLock->SetAfter(LockAfterSeconds * 1000);
    // The desktop's own lock locks the window as well, unless the lock is switched off; a lock that must
    // wait for a run is taken by the idle lock's next try.
    new TSessionLockWatch(this, [this] {
        if (LockAfterSeconds > 0)
            FIdleLock->LockSoon();
    });
}

void TMainForm::ApplyLockOptions()
{
    FClipboard->SetClearAfter(ClipboardClearSeconds);
    FIdleLock->SetAfter(LockAfterSeconds * 1000);
}

bool TMainForm::LockNow()
{
    // A batch, a save or a question under way is not interrupted: the lock waits for its end.
    if (!CanOpen || DialogOpen()) {
        return false;
    }
    FClipboard->ClearOwn();
    for (TFindBar* Find : findChildren<TFindBar*>()) {
        Find->Close();
    }
    if (NoteModified() && !FLocked.Held) {
        QString Text = NoteText();
        FLocked.Text = TSecretBytes(static_cast<size_t>(Text.size()) * sizeof(char16_t));
        std::memcpy(FLocked.Text.Data(), QStringUnits(Text).data(), FLocked.Text.Size());
        Text.fill(QChar(u'\0'));
        FLocked.Note = std::move(FNote);
        FLocked.Password = CurrentPassword;
        FLocked.Held = true;
        FNote = TNote();
    }
    CloseNote();
    FUi->Memo2->clear();
    FUi->Memo2->document()->clearUndoRedoStacks();
    FUi->Label2->setText(QStringLiteral("Dateiinhalt:"));
    FUi->StatusLabel2->setText(
        FLocked.Held ? QStringLiteral("Gesperrt. Die ungespeicherten Änderungen kommen zurück, wenn Sie die Notiz "
                                      "mit ihrem Passwort wieder öffnen.")
                     : QString());
    OpenFileName2.clear();
    FUi->ListBox1->clear();
    FUi->Label1->setText(QStringLiteral("Dateiliste:"));
    FUi->StatusLabel1->clear();
    FUi->SpeedButton1->setChecked(true);
    FUi->PageControl1->setCurrentIndex(0);
    CurrentPassword.clear();
    CurrentPasswordProven = false;
    FPreviousPassword.clear();
    FPreviousProven = false;
    FReadKeys2.reset();
    return true;
}

bool TMainForm::RestoreLockedNote(const String& Path)
{
    if (!FLocked.Held || Path != FLocked.Note.Path) {
        return false;
    }
    // A note that had no container yet is given back for the password typed before the lock, if any.
    if (Path.empty() && !FLocked.Password.empty()) {
        TPassword Typed;
        if (!InputPassword(this, Typed) || Typed != FLocked.Password) {
            return false;
        }
    } else if (!Path.empty() && CurrentPassword != FLocked.Note.Password) {
        return false;
    }
    QString Text = QStringFromUnits(
        {reinterpret_cast<const char16_t*>(FLocked.Text.Data()), FLocked.Text.Size() / sizeof(char16_t)});
    CloseNote();
    FNote = std::move(FLocked.Note);
    FLocked = TLockedNote();
    FUi->SpeedButton2->setChecked(true);
    FUi->PageControl1->setCurrentIndex(1);
    FUi->Label2->setText(Path.empty() ? QStringLiteral("Neue Notiz:")
                                      : QStringLiteral("Dateiinhalt (%1):").arg(ToQString(ExtractFileName(Path))));
    FUi->StatusLabel2->clear();
    OpenFileName2 = Path;
    FUi->Memo2->setPlainText(Text);
    Text.fill(QChar(u'\0'));
    FNote.EditStarted = false;
    SetEditing(true);
    // The changes are as unsaved as they were before the lock.
    FUi->Memo2->document()->setModified(true);
    return true;
}

bool TMainForm::ConfirmDropLocked()
{
    if (!FLocked.Held) {
        return true;
    }
    if (AskQuestion(this, QStringLiteral("Ungespeicherte Änderungen an einer Notiz sind gesperrt. Verwerfen?"),
                    {QStringLiteral("Abbrechen"), QStringLiteral("Verwerfen")}, 0) != 1) {
        return false;
    }
    FLocked = TLockedNote();
    return true;
}
