#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Watches the program's windows for keyboard and mouse input and calls Lock once none came for the set
// time. Lock answers false when it cannot lock now (a run or a save under way, a dialog open); it is then
// asked again a moment later, until it has locked, while the input that comes meanwhile starts the time
// afresh.
class TIdleLock : public QObject
{
public:
    TIdleLock(QObject* Parent, std::function<bool()> Lock);

    // Milliseconds without input until the lock; 0 never locks.
    void SetAfter(int Milliseconds);
    // Input came: the time starts again.
    void Restart();
    // Locks as soon as Lock allows, whatever the time (the desktop locked its screen).
    void LockSoon();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void TimeUp();

    std::function<bool()> FLock;
    QTimer FTimer;
    int FAfter = 0;
};
