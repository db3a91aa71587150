#pragma once

#include <QObject>
#include <functional>

// Tells when the desktop session locks its screen: the freedesktop screen saver's ActiveChanged(true)
// on the session bus, and logind's Lock of this session on the system bus, wherever either is present.
// Where neither bus answers, nothing is ever told and nothing fails.
class TSessionLockWatch : public QObject
{
    Q_OBJECT

public:
    TSessionLockWatch(QObject* Parent, std::function<void()> OnLock);

private Q_SLOTS:
    void ScreenSaverActiveChanged(bool Active);
    void SessionLocked();

private:
    std::function<void()> FOnLock;
};
