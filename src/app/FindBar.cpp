/*
 * A search bar for a text field: it takes the words to find, starts a TMemoSearch and shows the
 * result as the field's selection. Typing, the buttons and the Enter key all lead to Find, which
 * differs only in where it starts and in its direction; Found then receives the result. The memo's
 * own cursor is the only record of the current match, so the next search goes on from wherever the
 * user has put it.
 */
#include "app/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>

#include "app/MemoFill.h"
#include "app/MemoSearch.h"
#include "app/RunStop.h"

namespace {

// The longest selection that Open takes as the text to find.
constexpr int LongestSelection = 200;

QToolButton* MakeButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Tip)
{
    auto* Button = new QToolButton(Parent);
    Button->setObjectName(QLatin1String(Name));
    Button->setText(Text);
    Button->setToolTip(Tip);
    Button->setAutoRaise(true);
    return Button;
}

} // namespace

TFindBar::TFindBar(QPlainTextEdit* Memo, QWidget* Parent) : QWidget(Parent), FMemo(Memo)
{
    setObjectName(QStringLiteral("FindBar"));
    // Escape closes the bar, also while a run goes on.
    setProperty(OwnsEscapeProperty, true);
    auto* Caption = new QLabel(QStringLiteral("Suchen:"), this);
    FField = new QLineEdit(this);
    FField->setObjectName(QStringLiteral("FindEdit"));
    FField->setClearButtonEnabled(true);
    Caption->setBuddy(FField);
    FNext = MakeButton(this, "FindNext", QStringLiteral("Weiter"), QStringLiteral("Nächster Treffer (Eingabe)"));
    FPrevious = MakeButton(this, "FindPrevious", QStringLiteral("Zurück"),
                           QStringLiteral("Voriger Treffer (Umschalt+Eingabe)"));
    FNote = new QLabel(this);
    FNote->setObjectName(QStringLiteral("FindNote"));
    FClose = MakeButton(this, "FindClose", QString(), QStringLiteral("Suche schließen (Esc)"));
    FClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The button shows an icon and no text, so assistive tools need a name for it.
    FClose->setAccessibleName(QStringLiteral("Suche schließen"));
    FSearch = new TMemoSearch(Memo, this);

    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(0, 4, 0, 4);
    Row->addWidget(Caption);
    Row->addWidget(FField, 1);
    Row->addWidget(FNext);
    Row->addWidget(FPrevious);
    Row->addWidget(FNote, 1);
    Row->addWidget(FClose);

    // textEdited reports only the user's own changes, so the setText in Open starts no search.
    connect(FField, &QLineEdit::textEdited, this, &TFindBar::FindFromSelectionStart);
    connect(FNext, &QToolButton::clicked, this, [this] { FindNext(false); });
    connect(FPrevious, &QToolButton::clicked, this, [this] { FindNext(true); });
    connect(FClose, &QToolButton::clicked, this, &TFindBar::Close);
    FField->installEventFilter(this);
    hide();
}

void TFindBar::Open()
{
    // As the text holds it: the pieces of a long line join without a line end.
    const QString Selected = MemoText(FMemo->textCursor());
    // A selection of 200 characters is still taken; a longer one, one across lines or an empty one
    // leaves the previous search text in place.
    if (!Selected.isEmpty() && Selected.size() <= LongestSelection && !Selected.contains(u'\n'))
        FField->setText(Selected);
    FNote->clear();
    show();
    FField->selectAll();
    FField->setFocus(Qt::ShortcutFocusReason);
}

void TFindBar::Close()
{
    // Ends a run still going, so that no match is selected after the bar has closed.
    FSearch->Cancel();
    FNote->clear();
    hide();
    FMemo->setFocus(Qt::OtherFocusReason);
}

// Starts beyond the current match, so that it is not found again: with 10 to 15 selected, forward
// goes on from 15 and backward from 10.
void TFindBar::FindNext(bool Backward)
{
    const QTextCursor Cursor = FMemo->textCursor();
    Find(Backward ? Cursor.selectionStart() : Cursor.selectionEnd(), Backward);
}

void TFindBar::FindFromSelectionStart()
{
    // While typing, the match grows where it stands instead of jumping to the next one.
    Find(FMemo->textCursor().selectionStart(), false);
}

void TFindBar::Find(int From, bool Backward)
{
    const QString Text = FField->text();
    FNote->clear();
    // An emptied field also ends the search for the text that stood there before.
    if (Text.isEmpty()) {
        FSearch->Cancel();
        return;
    }
    FSearch->Start(Text, From, Backward,
                   [this, Backward](std::optional<std::pair<int, int>> Match) { Found(Match, Backward); });
    // Asked only after Start, so that the note appears just for a search still going on and does
    // not overwrite the outcome of one already finished.
    if (FSearch->Running())
        FNote->setText(QStringLiteral("Suche läuft…"));
}

// Match holds the start and end positions in the document, not a start and a length. Without a
// match, the cursor and selection stay as they were.
void TFindBar::Found(std::optional<std::pair<int, int>> Match, bool Backward)
{
    if (!Match) {
        FNote->setText(QStringLiteral("Nicht gefunden"));
        return;
    }
    FNote->clear();
    QTextCursor Cursor(FMemo->document());
    // Selected as a backward find leaves it, the cursor at the start, so that the next one goes on from there.
    Cursor.setPosition(Backward ? Match->second : Match->first);
    // KeepAnchor leaves the anchor at the position set before and moves only the cursor, which
    // makes the selection.
    Cursor.setPosition(Backward ? Match->first : Match->second, QTextCursor::KeepAnchor);
    FMemo->setTextCursor(Cursor);
}

void TFindBar::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

// Sees the field's keys before the field does; returning true keeps them from it.
bool TFindBar::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FField && Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        // Enter on the number pad carries the keypad modifier, which would otherwise fail the
        // comparisons below.
        const Qt::KeyboardModifiers Modifiers = Key->modifiers() & ~Qt::KeypadModifier;
        if (Key->key() == Qt::Key_Escape && Modifiers == Qt::NoModifier) {
            Close();
            return true;
        }
        // Shift searches backward. With other modifiers, such as Ctrl, the key goes on to the
        // field.
        if ((Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) &&
            (Modifiers == Qt::NoModifier || Modifiers == Qt::ShiftModifier)) {
            FindNext(Modifiers == Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
