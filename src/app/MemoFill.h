#pragma once

class QPlainTextEdit;
class TStringList;

// Replaces the memo's text by Lines, shown from their start. The memo takes the lines over, so that
// nothing but the memo holds the text once it shows it.
void FillMemo(QPlainTextEdit* Memo, TStringList&& Lines);
