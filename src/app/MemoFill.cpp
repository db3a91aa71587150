// How the memo takes a long text. A text document pays dearly for each paragraph, so lines share one,
// separated by line separators, LinesPerBlock at least and more where they are short; the memo shows and
// returns them as ordinary line ends. Pieces are converted straight from the list's UTF-8 into one reused buffer, so no
// joined copy of the whole text is made beside the lines and the memo.
//
// The document takes text several times slower than the engine decrypts it, so only the first part goes
// in at once: the memo shows the start of the text as soon as it is decrypted, and the rest follows
// from the event loop in parts small enough to keep the window responsive. Anyone else's change to the
// memo (clearing it for the next file, another fill) ends the filling.
#include "app/MemoFill.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <string_view>

#include "util/StringList.h"
#include "util/Unicode.h"

namespace {

constexpr int LinesPerBlock = 32;
constexpr size_t BytesPerBlock = 2048;
constexpr int MostLinesPerBlock = 1024;
// Small enough for a piece to stay in the cache, large enough that the fixed cost of an insertion does
// not count.
constexpr int LinesPerPiece = 64 * LinesPerBlock;
// Text bytes that go in at once: all of a short text, the first dozens of screens of a long one.
constexpr size_t BytesAtOnce = 64 * 1024;
// Text bytes per later turn of the event loop: a few tens of milliseconds of the document's time.
constexpr size_t BytesPerTurn = 4 * 1024 * 1024;

const char* const FillerName = "MemoFiller";

// The paragraph that the lines go into at the moment.
struct TParagraph
{
    int Lines = 0;
    size_t Bytes = 0;
};

// Lines First to Last - 1 into Piece, each after its separator from the line before.
void JoinPiece(const TStringList& Lines, int First, int Last, TParagraph& Paragraph, QString& Piece)
{
    qsizetype Length = 0;
    for (int I = First; I < Last; ++I)
        Length += static_cast<qsizetype>(Lines.Utf8(I).size()) + 1;
    Piece.resize(Length); // keeps the buffer
    char16_t* const Start = reinterpret_cast<char16_t*>(Piece.data());
    char16_t* Out = Start;
    for (int I = First; I < Last; ++I) {
        const std::string_view Line = Lines.Utf8(I);
        if (I > 0) {
            const bool Full = Paragraph.Lines >= LinesPerBlock &&
                              (Paragraph.Bytes >= BytesPerBlock || Paragraph.Lines >= MostLinesPerBlock);
            *Out++ = Full ? u'\n' : char16_t(QChar::LineSeparator);
            if (Full)
                Paragraph = TParagraph();
        }
        ++Paragraph.Lines;
        Paragraph.Bytes += Line.size();
        Out += Wtf8ToUtf16(Line, Out);
    }
    Piece.resize(Out - Start);
}

// Owns the lines until the memo holds all of them; a child of the memo, so it ends with it.
class TMemoFiller : public QObject
{
public:
    TMemoFiller(QPlainTextEdit* Memo, TStringList&& Lines)
        : QObject(Memo), FDocument(Memo->document()), FLines(std::move(Lines))
    {
        setObjectName(QLatin1String(FillerName));
    }

    // Appends lines up to about Bytes of text; false when nothing is left to do.
    bool AppendPart(size_t Bytes)
    {
        if (FDocument.isNull() || FDocument->characterCount() != FExpectedCount)
            return false; // someone else changed the memo
        QTextCursor Cursor(FDocument);
        Cursor.movePosition(QTextCursor::End);
        // One edit block: the layout and the views follow once per part.
        Cursor.beginEditBlock();
        size_t Taken = 0;
        while (FNext < FLines.Count() && Taken < Bytes) {
            int Last = FNext;
            while (Last < FLines.Count() && Last - FNext < LinesPerPiece && Taken < Bytes)
                Taken += FLines.Utf8(Last++).size() + 1; // an empty line costs the document too
            JoinPiece(FLines, FNext, Last, FParagraph, FPiece);
            Cursor.insertText(FPiece);
            FNext = Last;
        }
        Cursor.endEditBlock();
        FExpectedCount = FDocument->characterCount();
        // The document holds these lines now; the list's copy would only add to the peak.
        FLines.ReleaseBefore(FNext);
        return FNext < FLines.Count();
    }

    void ContinueLater()
    {
        QTimer::singleShot(0, this, [this] {
            if (AppendPart(BytesPerTurn))
                ContinueLater();
            else
                deleteLater();
        });
    }

private:
    QPointer<QTextDocument> FDocument;
    TStringList FLines;
    int FNext = 0;
    TParagraph FParagraph;
    int FExpectedCount = 1; // an empty document counts its one paragraph end
    QString FPiece;
};

} // namespace

void FillMemo(QPlainTextEdit* Memo, TStringList&& Lines)
{
    delete Memo->findChild<QObject*>(QLatin1String(FillerName), Qt::FindDirectChildrenOnly);
    Memo->clear();
    // A read-only memo has nothing to undo; a record of the insertions would only cost memory.
    Memo->setUndoRedoEnabled(false);
    auto* Filler = new TMemoFiller(Memo, std::move(Lines));
    const bool More = Filler->AppendPart(BytesAtOnce);
    // The memo's own cursor was pushed along by the insertions.
    Memo->moveCursor(QTextCursor::Start);
    if (More)
        Filler->ContinueLater();
    else
        delete Filler;
}

bool MemoFilling(const QPlainTextEdit* Memo)
{
    return Memo->findChild<QObject*>(QLatin1String(FillerName), Qt::FindDirectChildrenOnly) != nullptr;
}
