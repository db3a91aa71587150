#pragma once

#include <QTextDocument>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// A small bar for finding text in a memo, as text viewers have: a field, "Weiter" and "Zurück" (Enter
// and Shift+Enter in the field), a note when nothing is found, and a close button (Escape). The search
// ignores letter case and goes round at the end of the text. Hidden until Open.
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
    // Selects the next (or previous) match after the memo's cursor; false when there is none.
    bool FindNext(bool Backward = false);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Escape on one of the bar's buttons closes it too.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void FindFromSelectionStart();
    bool Find(QTextDocument::FindFlags Flags);

    QPlainTextEdit* FMemo;
    QLineEdit* FField;
    QToolButton* FNext;
    QToolButton* FPrevious;
    QToolButton* FClose;
    QLabel* FNote;
};
