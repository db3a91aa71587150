// Saving a note: its text taken out of the memo in turns, so that the window keeps answering, encoded in
// its own shape into secret bytes, and written through the one writer of texts held in memory.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string_view>

#include "app/FileCauseText.h"
#include "app/MemoFill.h"
#include "app/RunStop.h"
#include "app/VYKMain.h"
#include "crypto/ContainerSave.h"
#include "crypto/Format2Keys.h"
#include "platform/desktop/QtString.h"
#include "platform/files/MemoryStream.h"
#include "ui_VYKMain.h"

bool TMainForm::EncodeNoteInTurns(const TTextShape& Shape, TSecretBytes& Bytes, bool& Refused)
{
    // About a megabyte of text a turn: a few milliseconds of work, then the window answers.
    constexpr int PartChars = 1 << 20;
    Refused = false;
    TTextEncoder Encoder(Shape);
    QTextDocument* Document = FUi->Memo2->document();
    Encoder.Expect(static_cast<size_t>(Document->characterCount()));
    int PartStart = 0;
    // The text from PartStart to End, ending at a paragraph's start, which carries the join before it.
    const auto Take = [&](int End) {
        QTextCursor Range(Document);
        Range.setPosition(PartStart);
        Range.setPosition(End, QTextCursor::KeepAnchor);
        QString Part = MemoText(Range);
        const bool Taken = Encoder.Add(QStringUnits(Part));
        // The program's own copy of the text; the document's is Qt's.
        Part.fill(QChar(u'\0'));
        PartStart = End;
        return Taken;
    };
    for (QTextBlock Block = Document->begin(); Block.isValid(); Block = Block.next()) {
        if (Block.position() - PartStart < PartChars) {
            continue;
        }
        if (!Take(Block.position())) {
            Refused = true;
            return false;
        }
        PumpEvents();
        if (FRun != nullptr && FRun->Requested()) {
            return false;
        }
    }
    const int End = Document->characterCount() - 1;
    if (End > PartStart && !Take(End)) {
        Refused = true;
        return false;
    }
    Bytes = Encoder.Finish();
    return true;
}

bool TMainForm::EncodeNote(TTextShape& Shape, TSecretBytes& Bytes)
{
    // Nothing may change the text while it is taken out in turns.
    QPlainTextEdit* Memo = FUi->Memo2;
    Memo->setReadOnly(true);
    bool Refused = false;
    bool Encoded = EncodeNoteInTurns(Shape, Bytes, Refused);
    if (!Encoded && Refused) {
        ShowMessage(QStringLiteral("Die Notiz enthält Zeichen, die es in Windows-1252 nicht gibt. Sie wird als "
                                   "UTF-8 gespeichert."));
        if (FRun != nullptr) {
            FRun->IgnoreHeldEscape();
        }
        Shape.Encoding = teUtf8;
        Shape.ByteOrderMark = false;
        Encoded = EncodeNoteInTurns(Shape, Bytes, Refused);
    }
    ApplyEditMode();
    return Encoded;
}

bool TMainForm::WriteNote(const String& Path, int Format, const String& Password)
{
    // A run from the start: Escape and the button stop the taking out of the text as well as the writing.
    TCurrentRun Run(FRun, this, FUi->Button2);
    ProgressBar = FUi->ProgressBar2;
    FProgress = TProgressScale();
    FLookedAt = nullptr;
    FLastPump = std::chrono::steady_clock::now();
    TTextShape Shape = FNote.Shape;
    TSecretBytes Bytes;
    if (!EncodeNote(Shape, Bytes)) {
        return false;
    }
    if (Format == 1 && Bytes.Size() == 0) {
        ShowMessage(QStringLiteral("Eine leere Notiz lässt sich nur im neuen Format speichern (Optionen: Format 2)."));
        return false;
    }
    TMemoryStream Plain(std::move(Bytes));
    TWriteKey Key;
    Key.Format = Format;
    Key.Password = &Password;
    if (Format == 2) {
        if (FNoteKeys == nullptr || !FNoteKeys->IsFor(Password)) {
            FNoteKeys = std::make_unique<TFormat2Keys>(Password);
            StretchAside(*FNoteKeys);
        }
        Key.Keys2 = FNoteKeys.get();
    }
    TFileReport Report;
    const int64_t Result = SaveToContainer(
        Path, Plain, Key, [this](TStream& Source) { return ShowProgress(Source); }, Report);
    ProgressBar->setValue(0);
    if (Result < 0 || Report.Cause != fcNone) {
        // Stopped, the old container is as it was and the changes stay in the editor.
        if (!FRun->Requested()) {
            ShowFailure(SaveFailedText(), Path, FileCauseText(Report.Cause));
        }
        return false;
    }
    FNote.Shape = Shape;
    FUi->Memo2->document()->setModified(false);
    UpdateNoteState();
    return true;
}
