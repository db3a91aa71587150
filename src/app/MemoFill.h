#pragma once

#include <QString>
#include <functional>

class QPlainTextEdit;
class QTextBlock;
class QTextCursor;
class TStringList;

// Replaces the memo's text by Lines, shown from their start. The memo takes the lines over. A short
// text is in the memo when this returns; of a long one the first screens are, and the rest follows from
// the event loop unless the memo is changed otherwise first. A line of any length shows without holding
// up the window: a long one is shown in pieces of a bounded length. Should memory run out on the way, the
// memo is emptied, the lines are let go and OutOfMemory is called (from the event loop, for a later part).
void FillMemo(QPlainTextEdit* Memo, TStringList&& Lines, std::function<void()> OutOfMemory = {});

// True while the memo still takes the rest of a long text.
bool MemoFilling(const QPlainTextEdit* Memo);

// True when Block goes on with the line of the paragraph before it: a piece of a long line, shown apart
// only so that no paragraph is too long to lay out.
bool BlockContinuesLine(const QTextBlock& Block);

// The text of the selection exactly as the filled lines held it, joined with line feeds: the pieces of
// a long line join without a line end, and characters that the document keeps differently (its line and
// paragraph separators, no-break spaces) come back as they were.
QString MemoText(const QTextCursor& Selection);
