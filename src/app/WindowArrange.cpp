/*
 * Restores, raises and centres windows through plain QWidget calls, keeping no state.
 */
#include "app/WindowArrange.h"

#include <QWidget>

void Unminimise(QWidget* Window)
{
    if (Window->isMinimized())
        Window->setWindowState(Window->windowState() & ~Qt::WindowMinimized);
}

void BringToFront(QWidget* Window)
{
    Unminimise(Window);
    Window->show();
    Window->raise();
    Window->activateWindow();
}

void CentreOver(QWidget* Dialog, const QWidget* Window)
{
    // A 300 wide dialog over an 800 wide window at x 100 lands at 350.
    Dialog->move(Window->x() + (Window->width() - Dialog->width()) / 2,
                 Window->y() + (Window->height() - Dialog->height()) / 2);
}
