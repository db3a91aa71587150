// The decryption page as a place to keep notes: a shown container's text edited in memory and saved back
// encrypted, a new note that never is a plain file, and changes that are never dropped without asking.
// The text goes from the memo into secret bytes in the note's own shape and from there through the one
// writer of texts held in memory (crypto/ContainerSave.h); nothing of it is written anywhere else.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <string_view>

#include "app/FileCauseText.h"
#include "app/FileMessage.h"
#include "app/MemoFill.h"
#include "app/Question.h"
#include "app/RunStop.h"
#include "app/VYKInput.h"
#include "app/VYKMain.h"
#include "app/VYKUtils.h"
#include "app/VYKVariables.h"
#include "app/WindowArrange.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerSave.h"
#include "crypto/Format2Keys.h"
#include "platform/desktop/QtString.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"
#include "ui_VYKMain.h"
#include "util/AnsiCodePage.h"
#include "util/Utils.h"

namespace {

constexpr Qt::TextInteractionFlags ReadOnlyFlags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;

// A name for a new container: the extension added where it is missing.
String WithContainerExtension(const QString& Picked)
{
    QString Name = Picked;
    if (!Name.endsWith(QLatin1String(ContainerExtension), Qt::CaseInsensitive)) {
        Name += QLatin1String(ContainerExtension);
    }
    return FromQString(Name);
}

} // namespace

QString TMainForm::NoteText() const
{
    QTextCursor All(FUi->Memo2->document());
    All.select(QTextCursor::Document);
    return MemoText(All);
}

void TMainForm::CreateNoteCommands()
{
    auto* Menu = new QMenu(this);
    Menu->setObjectName(QStringLiteral("NoteMenu"));
    const auto Add = [&](const QString& Text, const QKeySequence& Key, void (TMainForm::*Slot)()) {
        QAction* Action = Menu->addAction(Text);
        Action->setShortcut(Key);
        // On the window as well, so that the keys work while the menu is closed.
        addAction(Action);
        connect(Action, &QAction::triggered, this, Slot);
        return Action;
    };
    FNewNoteAction = Add(QStringLiteral("Neue Notiz"), QKeySequence(Qt::CTRL | Qt::Key_N), &TMainForm::NewNoteClick);
    FEditAction = Add(QStringLiteral("Bearbeiten"), QKeySequence(Qt::CTRL | Qt::Key_E), &TMainForm::EditClick);
    FEditAction->setCheckable(true);
    FSaveAction = Add(QStringLiteral("Speichern"), QKeySequence(Qt::CTRL | Qt::Key_S), &TMainForm::SaveClick);
    FSaveAsAction = Add(QStringLiteral("Speichern unter …"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                        &TMainForm::SaveAsClick);
    auto* Button = new QToolButton(FUi->Panel4);
    Button->setObjectName(QStringLiteral("NoteButton"));
    Button->setText(QStringLiteral("Notiz"));
    Button->setMenu(Menu);
    Button->setPopupMode(QToolButton::InstantPopup);
    Button->setFixedHeight(25);
    FUi->Button2Row->insertWidget(1, Button);
    connect(FUi->Memo2->document(), &QTextDocument::modificationChanged, this, &TMainForm::UpdateNoteState);
    UpdateNoteState();
}

bool TMainForm::NoteModified() const
{
    return FNote.EditStarted && FUi->Memo2->document()->isModified();
}

void TMainForm::UpdateNoteState()
{
    const QString Title = ApplicationTitle.empty() ? ToQString(ProductName) : ToQString(ApplicationTitle);
    // The mark goes after the title, whose beginning a later start looks for.
    setWindowTitle(NoteModified() ? Title + QStringLiteral(" *") : Title);
    FEditAction->setEnabled(FNote.Whole);
    FEditAction->setChecked(FNote.Editing);
    FSaveAction->setEnabled(FNote.Whole);
    FSaveAsAction->setEnabled(FNote.Whole);
}

QString TMainForm::SaveFailedText()
{
    return QStringLiteral("Die Notiz konnte nicht gespeichert werden.");
}

void TMainForm::ApplyEditMode()
{
    FUi->Memo2->setReadOnly(!FNote.Editing);
    FUi->Memo2->setTextInteractionFlags(FNote.Editing ? Qt::TextEditorInteraction : ReadOnlyFlags);
}

void TMainForm::SetEditing(bool Editing)
{
    QPlainTextEdit* Memo = FUi->Memo2;
    if (Editing && !FNote.EditStarted) {
        // What the filling put in is no edit: neither undone nor counted as a change.
        Memo->document()->setUndoRedoEnabled(false);
        Memo->document()->setUndoRedoEnabled(true);
        Memo->document()->setModified(false);
        FNote.EditStarted = true;
    }
    FNote.Editing = Editing;
    ApplyEditMode();
    if (Editing) {
        Memo->setFocus();
    }
    UpdateNoteState();
}

void TMainForm::CloseNote()
{
    FNote = TNote();
    FNoteKeys.reset();
    FUi->Memo2->setReadOnly(true);
    FUi->Memo2->setTextInteractionFlags(ReadOnlyFlags);
    FUi->Memo2->document()->setModified(false);
    UpdateNoteState();
}

void TMainForm::TakeOpenedNote(int Format, const TTextShape& Shape, bool Proven)
{
    CloseNote();
    FNote.Path = OpenFileName2;
    FNote.Format = Format;
    FNote.Shape = Shape;
    FNote.Whole = true;
    FNote.Proven = Proven;
    FNote.Password = CurrentPassword;
    UpdateNoteState();
}

bool TMainForm::ConfirmDiscard()
{
    if (!NoteModified()) {
        return true;
    }
    // Escape and the close box keep the changes and what the user was doing.
    switch (AskQuestion(this, QStringLiteral("Änderungen speichern?"),
                        {QStringLiteral("Speichern"), QStringLiteral("Verwerfen"), QStringLiteral("Abbrechen")}, 2)) {
    case 0:
        return SaveNote();
    case 1:
        FUi->Memo2->document()->setModified(false);
        return true;
    default:
        return false;
    }
}

void TMainForm::NewNoteClick()
{
    if (!CanOpen) {
        return;
    }
    TOpenGuard Guard(*this);
    if (!ConfirmDiscard()) {
        return;
    }
    if (FLocked.Held && FLocked.Note.Path.empty() && RestoreLockedNote(String())) {
        return;
    }
    FUi->SpeedButton2->setChecked(true);
    FUi->PageControl1->setCurrentIndex(1);
    CloseNote();
    OpenFileName2.clear();
    FUi->Memo2->clear();
    FUi->StatusLabel2->clear();
    FUi->Label2->setText(QStringLiteral("Neue Notiz:"));
    FNote.Whole = true;
    FNote.Proven = true;
    SetEditing(true);
}

void TMainForm::EditClick()
{
    if (!CanOpen || !FNote.Whole || MemoFilling(FUi->Memo2)) {
        UpdateNoteState();
        return;
    }
    if (FNote.Editing) {
        SetEditing(false);
        return;
    }
    TOpenGuard Guard(*this);
    if (!FNote.Proven && !FNote.Vouched) {
        // The original format could not check the password: only the user can tell the text is right.
        const int Answer = AskQuestion(
            this,
            QStringLiteral("Das Passwort ließ sich für diese VYK-Datei nicht prüfen. Ist der angezeigte Text richtig?"),
            {QStringLiteral("Nein"), QStringLiteral("Ja")}, 0);
        if (Answer != 1) {
            UpdateNoteState();
            return;
        }
        FNote.Vouched = true;
    }
    SetEditing(true);
}

void TMainForm::SaveClick()
{
    // While the memo still takes the text, it holds only a part of it: that must never be saved.
    if (!CanOpen || !FNote.Whole || MemoFilling(FUi->Memo2)) {
        return;
    }
    TOpenGuard Guard(*this);
    (void)SaveNote();
}

void TMainForm::SaveAsClick()
{
    if (!CanOpen || !FNote.Whole || MemoFilling(FUi->Memo2)) {
        return;
    }
    TOpenGuard Guard(*this);
    (void)SaveNoteAs();
}

bool TMainForm::SaveNote()
{
    if (FNote.Path.empty()) {
        return SaveNoteAs();
    }
    // Proven by nothing but the user's word: the password is typed once more before it seals the text.
    if (!FNote.Proven) {
        if (!ConfirmPassword(this, FNote.Password)) {
            return false;
        }
        FNote.Proven = true;
    }
    return WriteNote(FNote.Path, FNote.Format, FNote.Password);
}

std::optional<String> TMainForm::PickSaveName()
{
    QFileDialog Dialog(this, QStringLiteral("Speichern unter"));
    Dialog.setObjectName(QStringLiteral("SaveDialog2"));
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Replacing is asked below, where it is also checked that only a container is replaced.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setNameFilter(QStringLiteral("VYK-Dateien (*.vyk)"));
    if (!FNote.Path.empty()) {
        Dialog.setDirectory(ToQString(StringFromPath(PathFromString(FNote.Path).parent_path())));
    }
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const String Path = WithContainerExtension(Dialog.selectedFiles().first());
    const std::filesystem::path Native = PathFromString(Path);
    if (GetFileStatus(Native, false).Kind == fkMissing) {
        return Path;
    }
    if (GetFileStatus(Native).Kind != fkRegular || ContainerFormatOfFile(Native) == 0) {
        ShowFailure(SaveFailedText(), Path, FileCauseText(fcTargetNotContainer));
        return std::nullopt;
    }
    const int Answer = AskQuestion(
        this, QStringLiteral("Die VYK-Datei %1 gibt es schon. Ersetzen?").arg(ToQString(ExtractFileName(Path))),
        {QStringLiteral("Abbrechen"), QStringLiteral("Ersetzen")}, 0);
    return Answer == 1 ? std::optional<String>(Path) : std::nullopt;
}

bool TMainForm::SaveNoteAs()
{
    const std::optional<String> Path = PickSaveName();
    if (!Path) {
        return false;
    }
    // A new name takes a new password, typed twice, in the format the options choose.
    TPassword Password;
    if (!InputPassword(this, Password) || !ConfirmPassword(this, Password)) {
        return false;
    }
    const int Format = UseSecondFormat ? 2 : 1;
    if (Format == 1 && !PasswordFitsAnsiCodePage(Password)) {
        ShowMessage(QStringLiteral("Das Passwort enthält Zeichen, die es in Windows-1252 nicht gibt. "
                                   "Die Notiz wurde nicht gespeichert."));
        return false;
    }
    if (!WriteNote(*Path, Format, Password)) {
        return false;
    }
    FNote.Path = *Path;
    FNote.Format = Format;
    FNote.Password = Password;
    FNote.Proven = true;
    OpenFileName2 = *Path;
    FUi->Label2->setText(QStringLiteral("Dateiinhalt (%1):").arg(ToQString(ExtractFileName(*Path))));
    FUi->StatusLabel2->clear();
    // Typed twice: the next run may take it as offered.
    CurrentPassword = Password;
    CurrentPasswordProven = true;
    return true;
}
