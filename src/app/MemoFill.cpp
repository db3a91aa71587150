// How the memo takes a long text. A text document pays dearly for each paragraph, so lines share one,
// separated by line separators, LinesPerBlock at least and more where they are short; the memo shows and
// returns them as ordinary line ends. Pieces are converted straight from the list's UTF-8 into one reused
// buffer, so no joined copy of the whole text is made beside the lines and the memo.
//
// A paragraph, on the other hand, is laid out as a whole, at a cost that grows much faster than its
// length (a single line of a few MiB held the window for minutes). So a line longer than MostBytesPerBlock
// goes into paragraphs of its own, each at most that long, cut after a blank where one is near. Each
// paragraph's user state says how it follows the one before (a line end, nothing, or one of the
// characters that the document turns into a paragraph break), and MemoText puts the text back together
// from that, so that a copy gives back exactly the lines.
//
// The document takes text several times slower than the engine decrypts it, so only the first part goes
// in at once: the memo shows the start of the text as soon as it is decrypted, and the rest follows
// from the event loop in parts small enough to keep the window responsive. Anyone else's change to the
// memo (clearing it for the next file, another fill) ends the filling. Memory that runs out ends it too,
// with an empty memo: the window stays, and says why.
#include "app/MemoFill.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "util/StringList.h"
#include "util/Unicode.h"

namespace {

constexpr int LinesPerBlock = 32;
constexpr size_t BytesPerBlock = 2048;
constexpr int MostLinesPerBlock = 1024;
// A longer line is cut into paragraphs of at most this many bytes (and so UTF-16 units).
constexpr size_t MostBytesPerBlock = 4096;
// How far back from a cut a blank is looked for, so that a long paragraph of prose breaks between words.
constexpr size_t BlankSearch = 256;
// Small enough for a piece to stay in the cache, large enough that the fixed cost of an insertion does
// not count.
constexpr qsizetype CharsPerPiece = 256 * 1024;
// Text bytes that go in at once: all of a short text, the first dozens of screens of a long one.
constexpr size_t BytesAtOnce = 64 * 1024;
// Text bytes per later turn of the event loop: a few tens of milliseconds of the document's time.
constexpr size_t BytesPerTurn = 1024 * 1024;

const char* const FillerName = "MemoFiller";

// How a paragraph follows the one before it, kept in its user state; the default (-1) is a line end.
enum TBlockJoin : int { bjLineEnd = 0, bjContinued = 1, bjParagraphSeparator = 2, bjFrameStart = 3, bjFrameEnd = 4 };
constexpr int JoinMask = 7;
// A paragraph whose line separators are the text's own, not the line ends between joined lines.
constexpr int OwnLineSeparators = 8;

// The characters that the document turns into a paragraph break, with the join that stands for them.
TBlockJoin BreakJoin(char16_t C)
{
    switch (C) {
    case QChar::ParagraphSeparator:
        return bjParagraphSeparator;
    case 0xFDD0:
        return bjFrameStart;
    case 0xFDD1:
        return bjFrameEnd;
    default:
        return bjLineEnd;
    }
}

// True when Text holds a character that an ordinary paragraph cannot keep as it is: a line separator
// (read back as a line end) or one that the document turns into a paragraph break.
bool HasSpecialChars(const char16_t* Text, size_t Length)
{
    bool Found = false; // no early exit, so that the loop vectorises
    for (size_t I = 0; I < Length; ++I) {
        const char16_t C = Text[I] | 1;
        Found |= (C == 0x2029) | (C == 0xFDD1);
    }
    return Found;
}

// The paragraph that the lines go into at the moment.
struct TParagraph
{
    int Lines = 0;
    size_t Bytes = 0;
};

// One edit block for its life: the layout and the views follow once per part, also one cut short.
class TEditBlock
{
public:
    explicit TEditBlock(QTextCursor& Cursor) : FCursor(Cursor) { FCursor.beginEditBlock(); }
    ~TEditBlock() { FCursor.endEditBlock(); }
    TEditBlock(const TEditBlock&) = delete;
    TEditBlock& operator=(const TEditBlock&) = delete;

private:
    QTextCursor& FCursor;
};

// Owns the lines until the memo holds all of them; a child of the memo, so it ends with it.
class TMemoFiller : public QObject
{
public:
    TMemoFiller(QPlainTextEdit* Memo, TStringList&& Lines, std::function<void()> OutOfMemory)
        : QObject(Memo), FMemo(Memo), FDocument(Memo->document()), FLines(std::move(Lines)),
          FOutOfMemory(std::move(OutOfMemory))
    {
        setObjectName(QLatin1String(FillerName));
    }

    // AppendPart, but memory that runs out gives up the whole text instead of leaving the event loop.
    bool AppendPartOrGiveUp(size_t Bytes)
    {
        try {
            return AppendPart(Bytes);
        } catch (const std::bad_alloc&) {
            GiveUp();
            return false;
        }
    }

    void ContinueLater()
    {
        QTimer::singleShot(0, this, [this] {
            if (AppendPartOrGiveUp(BytesPerTurn))
                ContinueLater();
            else
                deleteLater();
        });
    }

private:
    // Appends text up to about Bytes; false when nothing is left to do.
    bool AppendPart(size_t Bytes)
    {
        if (FDocument.isNull() || FDocument->characterCount() != FExpectedCount)
            return false; // someone else changed the memo
        QTextCursor Cursor(FDocument);
        Cursor.movePosition(QTextCursor::End);
        const TEditBlock Edit(Cursor);
        size_t Taken = 0;
        while (FNext < FLines.Count() && Taken < Bytes) {
            const std::string_view Line = FLines.Utf8(FNext);
            if (FOffset == 0 && Line.size() <= MostBytesPerBlock && AddToPiece(Line)) {
                Taken += Line.size() + 1; // an empty line costs the document too
                ++FNext;
                if (FPiece.size() >= CharsPerPiece)
                    InsertPiece(Cursor);
            } else {
                InsertPiece(Cursor);
                Taken += AppendInOwnBlocks(Cursor, Line, Bytes - Taken);
            }
        }
        InsertPiece(Cursor);
        FExpectedCount = FDocument->characterCount();
        // The document holds these lines now; the list's copy would only add to the peak.
        FLines.ReleaseBefore(FNext);
        return FNext < FLines.Count();
    }

    // Lets the lines and the part shown go, so that memory is there again to say why.
    void GiveUp()
    {
        FLines = TStringList();
        FPiece = QString();
        FScratch = QString();
        if (!FMemo.isNull())
            FMemo->clear();
        if (FOutOfMemory)
            FOutOfMemory();
    }

    // Adds the line to the piece, after its separator from the line before; false (and nothing added)
    // when the line needs paragraphs of its own.
    bool AddToPiece(std::string_view Line)
    {
        const qsizetype Mark = FPiece.size();
        const TParagraph Before = FParagraph;
        FPiece.resize(Mark + 1 + static_cast<qsizetype>(Line.size())); // keeps the buffer
        char16_t* const Start = reinterpret_cast<char16_t*>(FPiece.data()) + Mark;
        char16_t* Out = Start;
        if (FStarted) {
            const bool Full =
                FBreakNext || (FParagraph.Lines >= LinesPerBlock &&
                               (FParagraph.Bytes >= BytesPerBlock || FParagraph.Lines >= MostLinesPerBlock));
            *Out++ = Full ? u'\n' : char16_t(QChar::LineSeparator);
            if (Full)
                FParagraph = TParagraph();
        }
        const size_t Length = Wtf8ToUtf16(Line, Out);
        if (HasSpecialChars(Out, Length)) {
            FPiece.resize(Mark);
            FParagraph = Before;
            return false;
        }
        FPiece.resize(Out + Length - reinterpret_cast<char16_t*>(FPiece.data()));
        ++FParagraph.Lines;
        FParagraph.Bytes += Line.size();
        FStarted = true;
        FBreakNext = false;
        return true;
    }

    void InsertPiece(QTextCursor& Cursor)
    {
        if (FPiece.isEmpty())
            return;
        Cursor.insertText(FPiece);
        FPiece.resize(0);
    }

    // Appends about Budget bytes of the line FNext from FOffset in paragraphs of its own; returns the
    // bytes taken, and moves on to the next line once this one is done.
    size_t AppendInOwnBlocks(QTextCursor& Cursor, std::string_view Line, size_t Budget)
    {
        size_t Used = 0;
        while (FOffset < Line.size() && Used < Budget) {
            const size_t End = CutAfter(Line, FOffset);
            StartBlock(Cursor, FOffset == 0 ? bjLineEnd : bjContinued);
            InsertKeepingBreaks(Cursor, Line.substr(FOffset, End - FOffset));
            Used += End - FOffset;
            FOffset = End;
        }
        if (FOffset >= Line.size()) {
            FOffset = 0;
            ++FNext;
            FBreakNext = true; // the next line must not join this line's paragraph
            ++Used;
        }
        return Used;
    }

    // Where the paragraph that starts at From ends: at most MostBytesPerBlock on, on a character's first
    // byte, after a blank when one is near.
    static size_t CutAfter(std::string_view Line, size_t From)
    {
        if (Line.size() - From <= MostBytesPerBlock)
            return Line.size();
        size_t End = From + MostBytesPerBlock;
        const size_t Low = End - BlankSearch;
        for (size_t I = End; I > Low; --I) {
            if (Line[I - 1] == ' ')
                return I;
        }
        while ((static_cast<unsigned char>(Line[End]) & 0xC0) == 0x80)
            --End;
        return End;
    }

    void StartBlock(QTextCursor& Cursor, TBlockJoin Join)
    {
        if (FStarted)
            Cursor.insertBlock();
        FStarted = true;
        Cursor.block().setUserState(Join | OwnLineSeparators);
    }

    // Inserts Utf8 at the cursor; a character that the document would turn into a paragraph break starts
    // a paragraph that records it.
    void InsertKeepingBreaks(QTextCursor& Cursor, std::string_view Utf8)
    {
        FScratch.resize(static_cast<qsizetype>(Utf8.size()));
        FScratch.resize(static_cast<qsizetype>(Wtf8ToUtf16(Utf8, reinterpret_cast<char16_t*>(FScratch.data()))));
        qsizetype From = 0;
        for (qsizetype I = 0; I < FScratch.size(); ++I) {
            const TBlockJoin Join = BreakJoin(FScratch.at(I).unicode());
            if (Join == bjLineEnd)
                continue;
            Cursor.insertText(QStringView(FScratch).sliced(From, I - From).toString());
            StartBlock(Cursor, Join);
            From = I + 1;
        }
        if (From < FScratch.size())
            Cursor.insertText(From == 0 ? FScratch : QStringView(FScratch).sliced(From).toString());
    }

    QPointer<QPlainTextEdit> FMemo;
    QPointer<QTextDocument> FDocument;
    TStringList FLines;
    std::function<void()> FOutOfMemory;
    int FNext = 0;
    size_t FOffset = 0;      // how much of line FNext is in already
    bool FStarted = false;   // whether any line is in
    bool FBreakNext = false; // whether the next line starts a paragraph
    TParagraph FParagraph;
    int FExpectedCount = 1; // an empty document counts its one paragraph end
    QString FPiece;
    QString FScratch;
};

// What stands between a paragraph and the one before it in the text.
QStringView JoinText(int State)
{
    static const char16_t Texts[] = {u'\n', QChar::ParagraphSeparator, 0xFDD0, 0xFDD1};
    switch (State < 0 ? bjLineEnd : State & JoinMask) {
    case bjContinued:
        return {};
    case bjParagraphSeparator:
        return QStringView(Texts + 1, 1);
    case bjFrameStart:
        return QStringView(Texts + 2, 1);
    case bjFrameEnd:
        return QStringView(Texts + 3, 1);
    default:
        return QStringView(Texts, 1);
    }
}

} // namespace

void FillMemo(QPlainTextEdit* Memo, TStringList&& Lines, std::function<void()> OutOfMemory)
{
    delete Memo->findChild<QObject*>(QLatin1String(FillerName), Qt::FindDirectChildrenOnly);
    Memo->clear();
    // A read-only memo has nothing to undo; a record of the insertions would only cost memory.
    Memo->setUndoRedoEnabled(false);
    TMemoFiller* Filler = nullptr;
    try {
        // The allocation comes before the arguments are taken, so a failed one leaves them as they were.
        Filler = new TMemoFiller(Memo, std::move(Lines), std::move(OutOfMemory));
    } catch (const std::bad_alloc&) {
        if (OutOfMemory)
            OutOfMemory();
        return;
    }
    const bool More = Filler->AppendPartOrGiveUp(BytesAtOnce);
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

bool BlockContinuesLine(const QTextBlock& Block)
{
    const int State = Block.userState();
    return State >= 0 && (State & JoinMask) == bjContinued;
}

QString MemoText(const QTextCursor& Selection)
{
    const int Start = Selection.selectionStart();
    const int End = Selection.selectionEnd();
    QString Text;
    if (Start >= End)
        return Text;
    for (QTextBlock Block = Selection.document()->findBlock(Start); Block.isValid() && Block.position() <= End;
         Block = Block.next()) {
        const int State = Block.userState();
        const int BlockStart = Block.position();
        if (BlockStart > Start)
            Text += JoinText(State);
        const QString Raw = Block.text();
        const int From = std::max(Start - BlockStart, 0);
        const int To = std::min<int>(End - BlockStart, static_cast<int>(Raw.size()));
        if (To <= From)
            continue;
        const qsizetype At = Text.size();
        Text += QStringView(Raw).sliced(From, To - From);
        if (State < 0 || (State & OwnLineSeparators) == 0)
            std::replace(Text.begin() + At, Text.end(), QChar(QChar::LineSeparator), QChar(u'\n'));
    }
    return Text;
}
