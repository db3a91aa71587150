#pragma once

#include <QPlainTextEdit>

// The read-only memo that shows a decrypted text. What it gives to the clipboard or a drag is the text
// exactly as it was filled in (see MemoText), however the memo had to cut it into paragraphs.
class TMemoView : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};
