#pragma once

#include <QWidget>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TMemoSearch;

// A small bar for finding text in a memo, as text viewers have: a field, "Weiter" and "Zurück" (Enter
// and Shift+Enter in the field), a note when nothing is found, and a close button (Escape). The search
// ignores letter case, goes round at the end of the text and runs in short turns (TMemoSearch), so that a
// large text keeps the window answering; each new letter starts it again. Hidden until Open.
class TFindBar : public QWidget
{
    Q_OBJECT

public:
    TFindBar(QPlainTextEdit* Memo, QWidget* Parent);

    // Shows the bar with the field focused and its text selected; a short selection of the memo becomes
    // the text to find.
    void Open();
    // Hides the bar and gives the focus back to the memo, leaving the last match selected.
    void Close();
    // Looks for the next (or previous) match after the memo's selection, and selects it once found.
    void FindNext(bool Backward = false);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Escape on one of the bar's buttons closes it too.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void FindFromSelectionStart();
    void Find(int From, bool Backward);
    void Found(std::optional<std::pair<int, int>> Match, bool Backward);

    QPlainTextEdit* FMemo;
    QLineEdit* FField;
    QToolButton* FNext;
    QToolButton* FPrevious;
    QToolButton* FClose;
    QLabel* FNote;
    TMemoSearch* FSearch;
};
