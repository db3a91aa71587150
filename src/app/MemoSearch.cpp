// The search runs on the main thread, in turns, rather than on a thread of its own: the document may only
// be read where it is changed, and while the memo still fills, it grows between two turns. A turn takes
// paragraphs until its few milliseconds are spent, and the next turn finds its place again by position.
#include "app/MemoSearch.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include "app/MemoFill.h"

namespace {

// How long one turn may keep the window busy.
constexpr qint64 TurnNanoseconds = 8'000'000;

} // namespace

TMemoSearch::TMemoSearch(QPlainTextEdit* Memo, QObject* Parent) : QObject(Parent), FMemo(Memo)
{
    FTurns.setSingleShot(true);
    FTurns.setInterval(0);
    connect(&FTurns, &QTimer::timeout, this, &TMemoSearch::Turn);
}

void TMemoSearch::Start(const QString& Text, int From, bool Backward, std::function<void(std::optional<TMatch>)> Done)
{
    Cancel();
    FText = Text;
    FBackward = Backward;
    FFrom = From;
    FBlock = FMemo->document()->findBlock(From).position();
    FWrapped = false;
    FDone = std::move(Done);
    FRunning = true;
    Turn();
}

void TMemoSearch::Cancel()
{
    FTurns.stop();
    FRunning = false;
    FDone = nullptr;
}

void TMemoSearch::Turn()
{
    QTextDocument* Document = FMemo->document();
    const QTextBlock Start = Document->findBlock(FFrom);
    QElapsedTimer Clock;
    Clock.start();
    QTextBlock Block = Document->findBlock(FBlock);
    for (;;) {
        if (!Block.isValid()) {
            // Round the end (or the start) once, back to where the search began.
            if (FWrapped) {
                Finish(std::nullopt);
                return;
            }
            FWrapped = true;
            Block = FBackward ? Document->lastBlock() : Document->firstBlock();
        }
        const bool First = !FWrapped && Block == Start;
        const bool Last = FWrapped && Block == Start;
        if (const std::optional<TMatch> Match = SearchBlock(Block, First, Last)) {
            Finish(Match);
            return;
        }
        if (Last) {
            Finish(std::nullopt);
            return;
        }
        Block = FBackward ? Block.previous() : Block.next();
        if (Block.isValid() && Clock.nsecsElapsed() >= TurnNanoseconds) {
            FBlock = Block.position();
            FTurns.start();
            return;
        }
    }
}

// A paragraph that continues a long line is searched together with the end of the piece before it (going
// forward) or the start of the piece after it (going back), so that a match across the cut is found once.
std::optional<TMemoSearch::TMatch> TMemoSearch::SearchBlock(const QTextBlock& Block, bool First, bool Last) const
{
    const qsizetype Length = FText.size();
    const QString Own = Block.text();
    const int Position = Block.position();
    if (!FBackward) {
        const QTextBlock Before = Block.previous();
        const QString Carry =
            BlockContinuesLine(Block) && Before.isValid() ? Before.text().right(Length - 1) : QString();
        const QString Joined = Carry + Own;
        const qsizetype From = First ? Carry.size() + (FFrom - Position) : 0;
        const qsizetype At = Joined.indexOf(FText, From, Qt::CaseInsensitive);
        if (At < 0)
            return std::nullopt;
        const int MatchStart = At < Carry.size() ? Before.position() + int(Before.length() - 1 - Carry.size() + At)
                                                 : Position + int(At - Carry.size());
        if (Last && MatchStart >= FFrom)
            return std::nullopt;
        return TMatch{MatchStart, Position + int(At + Length - Carry.size())};
    }
    const QTextBlock After = Block.next();
    const QString Carry = After.isValid() && BlockContinuesLine(After) ? After.text().left(Length - 1) : QString();
    const QString Joined = Own + Carry;
    // A match begins in this paragraph, before From in the first one.
    qsizetype From = Own.size() - 1;
    if (First)
        From = FFrom - Position - 1;
    if (From < 0)
        return std::nullopt;
    const qsizetype At = Joined.lastIndexOf(FText, From, Qt::CaseInsensitive);
    if (At < 0)
        return std::nullopt;
    const int MatchStart = Position + int(At);
    if (Last && MatchStart < FFrom)
        return std::nullopt;
    const qsizetype End = At + Length;
    return TMatch{MatchStart, End <= Own.size() ? Position + int(End) : After.position() + int(End - Own.size())};
}

void TMemoSearch::Finish(std::optional<TMatch> Match)
{
    FRunning = false;
    auto Done = std::move(FDone);
    FDone = nullptr;
    if (Done)
        Done(Match);
}
