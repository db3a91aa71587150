#include "app/IdleLock.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// How soon a lock that had to wait is tried again.
constexpr int RetryMilliseconds = 500;

bool IsInput(QEvent::Type Type)
{
    switch (Type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

TIdleLock::TIdleLock(QObject* Parent, std::function<bool()> Lock) : QObject(Parent), FLock(std::move(Lock))
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TIdleLock::TimeUp);
    QCoreApplication::instance()->installEventFilter(this);
}

void TIdleLock::SetAfter(int Milliseconds)
{
    FAfter = Milliseconds;
    Restart();
}

void TIdleLock::Restart()
{
    if (FAfter > 0)
        FTimer.start(FAfter);
    else
        FTimer.stop();
}

void TIdleLock::LockSoon()
{
    FTimer.start(0);
}

bool TIdleLock::eventFilter(QObject* Watched, QEvent* Event)
{
    // Every input event reaches the application's filter for each object it passes; one restart a turn
    // is all it needs, so a timer already running full time is left alone.
    if (IsInput(Event->type()) && FAfter > 0 && FTimer.remainingTime() < FAfter - 50)
        Restart();
    return QObject::eventFilter(Watched, Event);
}

void TIdleLock::TimeUp()
{
    if (FLock && !FLock())
        FTimer.start(RetryMilliseconds);
}
