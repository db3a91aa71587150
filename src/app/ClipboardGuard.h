#pragma once

#include <QObject>
#include <QTimer>

// What the program put into the clipboard or the primary selection (text of a note) is forgotten again:
// after a time, on request (the lock, the exit), and only while it is still the program's own, so that
// whatever another program put there since stays.
class TClipboardGuard : public QObject
{
public:
    explicit TClipboardGuard(QObject* Parent);

    // Seconds until text of ours is cleared; 0 keeps it.
    void SetClearAfter(int Seconds) { FClearAfter = Seconds; }
    // Text of ours went into the clipboard or the selection just now.
    void Offered();
    // Clears the clipboard and the selection where they still hold text of ours.
    void ClearOwn();

private:
    QTimer FTimer;
    int FClearAfter = 30;
};
