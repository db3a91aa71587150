/*
 * Listens on two independent D-Bus connections for signs that the session is locked and passes
 * either on to one callback. The constructor only subscribes; the slots run later, as signals
 * arrive through the event loop. One lock can be reported on both buses, so the callback has to
 * bear being called twice.
 */
#include "platform/desktop/SessionLock.h"

#include <QDBusConnection>
#include <QString>
#include <cstdlib>

TSessionLockWatch::TSessionLockWatch(QObject* Parent, std::function<void()> OnLock)
    : QObject(Parent), FOnLock(std::move(OnLock))
{
    QDBusConnection Session = QDBusConnection::sessionBus();
    if (Session.isConnected()) {
        // Any service on the bus that speaks the interface: GNOME, KDE and others each send it.
        (void)Session.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                              QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                              SLOT(ScreenSaverActiveChanged(bool)));
    }
    QDBusConnection System = QDBusConnection::systemBus();
    const char* Id = std::getenv("XDG_SESSION_ID");
    if (System.isConnected() && Id != nullptr && *Id != '\0') {
        // logind names a session's object by its id, with anything but letters and digits escaped.
        QString Escaped;
        for (const char C : QByteArray(Id)) {
            const bool Plain = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
            Escaped +=
                Plain ? QString(QChar(C)) : QStringLiteral("_%1").arg(static_cast<unsigned char>(C), 2, 16, QChar('0'));
        }
        (void)System.connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1/session/") + Escaped,
            QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this, SLOT(SessionLocked()));
    }
}

// SLOT finds this by name and parameter types at run time: renaming it or changing bool would lose
// the connection without a compile error.
void TSessionLockWatch::ScreenSaverActiveChanged(bool Active)
{
    // The signal also comes with false when the screen saver ends, which is no lock.
    if (Active && FOnLock)
        FOnLock();
}

void TSessionLockWatch::SessionLocked()
{
    if (FOnLock)
        FOnLock();
}
