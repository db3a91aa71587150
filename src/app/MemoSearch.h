#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

class QPlainTextEdit;
class QTextBlock;

// Looks for a text in a memo filled by FillMemo, ignoring letter case and going round its end once. The
// search walks the document's paragraphs in turns of a few milliseconds, so that a large text keeps the
// window answering; a short one is done before Start returns. The pieces of a long line are searched as
// the one line they are, so a match may reach from one piece into the next.
class TMemoSearch : public QObject
{
public:
    // Where a match lies in the memo's document: its first position and the one after it.
    using TMatch = std::pair<int, int>;

    TMemoSearch(QPlainTextEdit* Memo, QObject* Parent);

    // Starts looking for Text: forward for the first match that begins at From or after, backward for the
    // last one that begins before From. Done is called once with the match, or nothing when there is none;
    // unless a later Start or Cancel came first.
    void Start(const QString& Text, int From, bool Backward, std::function<void(std::optional<TMatch>)> Done);
    void Cancel();
    bool Running() const { return FRunning; }

private:
    void Turn();
    // The match that begins in Block, within what the search may take there (First: from where it began;
    // Last: up to it, after going round); nothing when none.
    std::optional<TMatch> SearchBlock(const QTextBlock& Block, bool First, bool Last) const;
    void Finish(std::optional<TMatch> Match);

    QPlainTextEdit* FMemo;
    QTimer FTurns;
    QString FText;
    bool FBackward = false;
    bool FRunning = false;
    int FFrom = 0;         // where the search began
    int FBlock = 0;        // position of the paragraph to look at next
    bool FWrapped = false; // gone round the end (or the start) already
    std::function<void(std::optional<TMatch>)> FDone;
};
