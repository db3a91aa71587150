// How the memo takes a long text. A text document pays dearly for each paragraph, so every
// LinesPerBlock lines share one, separated by line separators; the memo shows and returns them as
// ordinary line ends. The text goes in piece by piece, each piece converted straight from the list's
// UTF-8 into one reused buffer: no joined copy of the whole text is made beside the lines and the memo.
#include "app/MemoFill.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "util/StringList.h"
#include "util/Unicode.h"

namespace {

constexpr int LinesPerBlock = 32;
// Small enough for a piece to stay in the cache, large enough that the fixed cost of an insertion does
// not count.
constexpr int LinesPerPiece = 64 * LinesPerBlock;

// Lines First to Last - 1 into Piece, each after its separator from the line before.
void JoinPiece(const TStringList& Lines, int First, int Last, QString& Piece)
{
    qsizetype Length = 0;
    for (int I = First; I < Last; ++I)
        Length += static_cast<qsizetype>(Lines.Utf8(I).size()) + 1;
    Piece.resize(Length); // keeps the buffer
    char16_t* Out = reinterpret_cast<char16_t*>(Piece.data());
    char16_t* const Start = Out;
    for (int I = First; I < Last; ++I) {
        if (I > 0)
            *Out++ = I % LinesPerBlock == 0 ? u'\n' : char16_t(QChar::LineSeparator);
        Out += Wtf8ToUtf16(Lines.Utf8(I), Out);
    }
    Piece.resize(Out - Start);
}

} // namespace

void FillMemo(QPlainTextEdit* Memo, TStringList&& Lines)
{
    const TStringList Taken = std::move(Lines);
    QTextDocument* Document = Memo->document();
    Memo->clear();
    // A read-only memo has nothing to undo; a record of the insertions would only cost memory.
    const bool Undo = Document->isUndoRedoEnabled();
    Document->setUndoRedoEnabled(false);
    {
        QTextCursor Cursor(Document);
        // One edit block: the layout and the views follow once at the end.
        Cursor.beginEditBlock();
        QString Piece;
        for (int First = 0; First < Taken.Count(); First += LinesPerPiece) {
            JoinPiece(Taken, First, std::min(Taken.Count(), First + LinesPerPiece), Piece);
            Cursor.insertText(Piece);
        }
        Cursor.endEditBlock();
    }
    Document->setUndoRedoEnabled(Undo);
    // The memo's own cursor was pushed along by the insertions.
    Memo->moveCursor(QTextCursor::Start);
}
