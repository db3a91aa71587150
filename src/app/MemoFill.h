#pragma once

class QPlainTextEdit;
class TStringList;

// Replaces the memo's text by Lines, shown from their start. The memo takes the lines over. A short
// text is in the memo when this returns; of a long one the first screens are, and the rest follows from
// the event loop unless the memo is changed otherwise first.
void FillMemo(QPlainTextEdit* Memo, TStringList&& Lines);

// True while the memo still takes the rest of a long text.
bool MemoFilling(const QPlainTextEdit* Memo);
