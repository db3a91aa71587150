#pragma once

#include <QPlainTextEdit>

// The memo that shows a decrypted text. What it gives to the clipboard, the selection or a drag is the
// text exactly as it was filled in (see MemoText), however the memo had to cut it into paragraphs, marked
// as a secret for clipboard managers, which then keep no history of it.
class TMemoView : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

Q_SIGNALS:
    // Text of the note left the memo for the clipboard, the selection or a drag.
    void TextOffered() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};
