#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/ProgressScale.h"
#include "platform/instance/CopyData.h"
#include "util/Password.h"
#include "util/String.h"
#include "util/StringList.h"
#include "util/TextShape.h"

namespace Ui {
class TMainForm;
}

class QAction;
class TClipboardGuard;
class TIdleLock;
class QButtonGroup;
class QFileDialog;
class QMimeData;
class QProgressBar;
class QPushButton;
class TEncryptionBatch;
class TFormat2Keys;
class TFormManager;
class TRunStop;
class TStream;

// The main window: the encryption page (a batch of .txt files into .vyk containers beside them) and the
// decryption page (one container shown read-only). Every workflow holds the CanOpen guard from its
// start to its end; a request arriving meanwhile is dropped. A running batch or decryption can be
// stopped (Escape, its button, closing the window); the window keeps answering while a file is worked on.
class TMainForm : public QWidget
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* Parent = nullptr);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Owned by the window; keeps the option and the placement.
    TFormManager* FormManager1 = nullptr;

    // A path handed over by a second start: at most 255 UTF-16 units up to the first null, never read
    // beyond cbData. A longer path is refused rather than cut into another name.
    void WMCopyData(const COPYDATASTRUCT& Data);
    // Opens the container named by the first command-line argument (posted to itself when shown).
    void WMOpenParamFile();

    // The program is to end (session end, SIGTERM): open dialogs are cancelled, a run stops as with
    // Escape, and the window closes once its workflow has ended.
    void TerminationRequested();

    // Takes over the lock time and the clipboard's time from the options.
    void ApplyLockOptions();

    // Moves the active progress bar to the stream's position, looking at a new stream at once and then
    // every few blocks; cheap enough to be called after every block.
    bool ShowProgress(TStream& Source);

    QFileDialog* OpenDialog1() const { return FOpenDialog1; }
    QFileDialog* OpenDialog2() const { return FOpenDialog2; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void Button1Click();
    void Button2Click();
    // What both page buttons do first: a click during their own run stops it; otherwise, unless another
    // workflow holds the guard, the file dialog runs and Work gets the picked files under the guard.
    void PickFilesAndRun(QPushButton* Button, QFileDialog* Dialog, const std::function<void(const QStringList&)>& Work);
    // A file's job: run once per file, nested in the workflow that started it, on the main thread.
    void EncryptJob();
    void DecryptJob();

    void CreateOpenDialogs();
    void CreateShortcuts();
    // Lets pending events through when their turn has come, then runs Job unless the run was stopped.
    void RunJob(void (TMainForm::*Job)());
    // After a decryption that the fill took for a wrong password: says so and asks whether to show the
    // text anyway; when not, the password typed is not offered again.
    bool ShowWrongPasswordAnyway();
    void ForgetTypedPassword();
    // Asks for the password to open the container ForFile, whose name the prompt shows.
    bool AskPassword(const String& ForFile);
    // The second format's keys for the current password, kept from one opening to the next.
    TFormat2Keys& ReadKeys2();
    // Lets Keys stretch the password aside, with the active bar busy meanwhile.
    void StretchAside(TFormat2Keys& Keys);
    void EncryptFiles(const QStringList& Files);
    void OpenDroppedFiles(const QStringList& Files, int Page);
    QStringList DroppedForPage(const QMimeData* Data, int Page) const;
    void OpenContainer(const String& Path);
    void DecryptOpenFileName2();
    void ShowMessage(const QString& Text);
    void ShowFailure(const QString& Text, const String& Path, const QString& Reason);
    bool DialogOpen() const;

    // The note on the decryption page (VYKMainNotes.cpp): the commands, edit mode, saving.
    void CreateNoteCommands();
    void NewNoteClick();
    void EditClick();
    void SaveClick();
    void SaveAsClick();
    // True when the shown note has changes that are not saved.
    bool NoteModified() const;
    // The title's mark of unsaved changes and which commands apply.
    void UpdateNoteState();
    void SetEditing(bool Editing);
    // The memo read-only or editable as the note's mode says.
    void ApplyEditMode();
    static QString SaveFailedText();
    // Forgets the note (its password wiped); the memo read-only again.
    void CloseNote();
    // The container just read whole becomes the note that may be edited.
    void TakeOpenedNote(int Format, const TTextShape& Shape, bool Proven);
    // Asks "Änderungen speichern?" when there are unsaved changes; true when the work may go on (saved,
    // discarded, or nothing to ask), false for Abbrechen or a failed save.
    bool ConfirmDiscard();
    bool SaveNote();
    bool SaveNoteAs();
    // The name for "Speichern unter", its replacement confirmed; none when the user gave up.
    std::optional<String> PickSaveName();
    // The note's text in its shape; a character Windows-1252 lacks turns the shape to UTF-8, said so.
    bool EncodeNote(TTextShape& Shape, TSecretBytes& Bytes);
    // The same in one shape, taken out of the memo in parts with the window answering between them;
    // false when the run was stopped, or (Refused) when Windows-1252 lacks a character.
    bool EncodeNoteInTurns(const TTextShape& Shape, TSecretBytes& Bytes, bool& Refused);
    bool WriteNote(const String& Path, int Format, const String& Password);
    // The note's text as the user sees it: lines joined with line feeds, long lines whole.
    QString NoteText() const;

    // The lock when left alone (VYKMainLock.cpp).
    void CreateLock();
    // Locks now; false when a run, a save or a dialog is under way, so that the lock waits.
    bool LockNow();
    // Gives back the changes held behind the lock when Path is their note's and its password was typed.
    bool RestoreLockedNote(const String& Path);
    // Before the program ends with changes held behind the lock: true when they may go.
    bool ConfirmDropLocked();
    void PumpEvents();

    // Gives a workflow's guard back on every way out, and closes the window then when that was asked
    // for while the workflow ran.
    class TOpenGuard
    {
    public:
        explicit TOpenGuard(TMainForm& Form);
        ~TOpenGuard();
        TOpenGuard(const TOpenGuard&) = delete;
        TOpenGuard& operator=(const TOpenGuard&) = delete;

    private:
        TMainForm& FForm;
    };

    std::unique_ptr<Ui::TMainForm> FUi;
    QButtonGroup* FPageButtons = nullptr;
    QFileDialog* FOpenDialog1 = nullptr;
    QFileDialog* FOpenDialog2 = nullptr;

    QProgressBar* ProgressBar = nullptr; // not owned: ProgressBar1 or ProgressBar2
    String OpenFileName1;
    String OpenFileName2;
    bool CanOpen = false;
    TPassword FPreviousPassword;             // the prefill of the last prompt, back in place after a wrong password
    bool FPreviousProven = false;            // and whether it was proven
    TRunStop* FRun = nullptr;                // the batch or decryption under way
    TEncryptionBatch* FEncryption = nullptr; // the batch under way: its claims, its key
    std::unique_ptr<TFormat2Keys> FReadKeys2;
    bool FCloseRequested = false;
    // The outcome of the batch under way.
    struct TBatchCount
    {
        int Encrypted = 0;
        int Failed = 0;
    } FBatch;
    // ShowProgress looks at the stream now and then, and lets the window answer while a file is worked on.
    const TStream* FLookedAt = nullptr;
    unsigned FLookCountdown = 0;
    std::chrono::steady_clock::time_point FLastPump;

    // What ShowProgress last put on the bar, so that it touches the bar only when the picture changes.
    TProgressScale FProgress;

    // The note shown on the decryption page.
    struct TNote
    {
        String Path;              // its container; empty for a new note
        int Format = 0;           // 1 or 2; 0 until a new note is saved
        TTextShape Shape;         // how its text is written back
        bool Whole = false;       // the whole container was read (or the note is new): it may be edited
        bool Proven = false;      // its password is proven, or typed twice
        bool Vouched = false;     // unproven, but the user said the text reads right
        bool EditStarted = false; // edited since it was opened: the document's changes count from then
        bool Editing = false;
        TPassword Password;
    } FNote;
    std::unique_ptr<TFormat2Keys> FNoteKeys; // the note's second-format keys, kept from one save to the next
    QAction* FNewNoteAction = nullptr;
    QAction* FEditAction = nullptr;
    QAction* FSaveAction = nullptr;
    QAction* FSaveAsAction = nullptr;

    // Unsaved changes of a note, held behind the lock until its password is typed again.
    struct TLockedNote
    {
        bool Held = false;
        TNote Note;
        TSecretBytes Text;  // UTF-16
        TPassword Password; // the password typed before the lock, for a note that had no container yet
    } FLocked;
    TClipboardGuard* FClipboard = nullptr;
    TIdleLock* FIdleLock = nullptr;
};

// The main window once the start-up has created it.
extern TMainForm* MainForm;
