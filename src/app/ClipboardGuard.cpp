/*
 * One single-shot timer serves all offers: each new one restarts the countdown, which ends in the
 * same ClearOwn that can also be called directly.
 */
#include "app/ClipboardGuard.h"

#include <QClipboard>
#include <QGuiApplication>

TClipboardGuard::TClipboardGuard(QObject* Parent) : QObject(Parent)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TClipboardGuard::ClearOwn);
}

void TClipboardGuard::Offered()
{
    if (FClearAfter > 0)
        FTimer.start(FClearAfter * 1000);
}

void TClipboardGuard::ClearOwn()
{
    FTimer.stop();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    if (Clipboard->ownsClipboard())
        Clipboard->clear(QClipboard::Clipboard);
    // The selection has its own owner, so it is checked apart.
    if (Clipboard->supportsSelection() && Clipboard->ownsSelection())
        Clipboard->clear(QClipboard::Selection);
}
