#include "platform/desktop/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The restored rectangle. A window in the normal state gives its frame position and content size.
// Otherwise the frame it will have once restored is unknown (a maximised frame often lacks borders or
// even its title bar), so the rectangle is the restored content area, which Qt keeps exactly.
QRect RestoredRect(const QWidget* Window)
{
    const QRect Normal = Window->normalGeometry();
    if (!(Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) ||
        !Normal.isValid())
        return QRect(Window->pos(), Window->size());
    return Normal;
}

// A rectangle left over from a screen that is gone comes back onto the primary one.
QPoint OnSomeScreen(const QRect& Rect)
{
    const auto Screens = QGuiApplication::screens();
    for (const QScreen* Screen : Screens)
        if (Screen->availableGeometry().intersects(Rect))
            return Rect.topLeft();
    if (const QScreen* Primary = QGuiApplication::primaryScreen())
        return Primary->availableGeometry().topLeft();
    return Rect.topLeft();
}

Qt::WindowStates StateOf(const WINDOWPLACEMENT& Placement)
{
    switch (Placement.showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        return (Placement.flags & WPF_RESTORETOMAXIMIZED) ? (Qt::WindowMinimized | Qt::WindowMaximized)
                                                          : Qt::WindowMinimized;
    case SW_SHOWMAXIMIZED:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

} // namespace

bool GetWindowPlacement(QWidget* Window, WINDOWPLACEMENT& Placement)
{
    if (!Window)
        return false;
    const Qt::WindowStates State = Window->windowState();
    Placement.length = sizeof(WINDOWPLACEMENT);
    Placement.flags = 0;
    if (State & Qt::WindowMinimized) {
        Placement.showCmd = SW_SHOWMINIMIZED;
        if (State & (Qt::WindowMaximized | Qt::WindowFullScreen))
            Placement.flags = WPF_RESTORETOMAXIMIZED;
    } else if (State & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        Placement.showCmd = SW_SHOWMAXIMIZED;
    } else {
        Placement.showCmd = SW_SHOWNORMAL;
    }
    Placement.ptMinPosition = POINT{-1, -1};
    Placement.ptMaxPosition = POINT{-1, -1};
    const QRect Rect = RestoredRect(Window);
    Placement.rcNormalPosition = RECT{Rect.x(), Rect.y(), Rect.x() + Rect.width(), Rect.y() + Rect.height()};
    return true;
}

bool SetWindowPlacement(QWidget* Window, const WINDOWPLACEMENT& Placement)
{
    if (!Window)
        return false;
    const RECT& R = Placement.rcNormalPosition;
    const int64_t Width = int64_t(R.right) - R.left;
    const int64_t Height = int64_t(R.bottom) - R.top;
    // Leave maximised/minimised first, so the rectangle becomes the one to restore to.
    if (Window->windowState() != Qt::WindowNoState)
        Window->setWindowState(Qt::WindowNoState);
    const Qt::WindowStates State = Placement.showCmd == SW_HIDE ? Qt::WindowNoState : StateOf(Placement);
    if (Width > 0 && Height > 0 && Width <= QWIDGETSIZE_MAX && Height <= QWIDGETSIZE_MAX) {
        const QRect Rect(R.left, R.top, static_cast<int>(Width), static_cast<int>(Height));
        // As GetWindowPlacement gives it: the frame's position in the normal state, else the content area.
        if (State == Qt::WindowNoState) {
            Window->resize(Rect.size());
            Window->move(OnSomeScreen(Rect));
        } else {
            Window->setGeometry(QRect(OnSomeScreen(Rect), Rect.size()));
        }
    }
    if (Placement.showCmd == SW_HIDE) {
        Window->hide();
        return true;
    }
    if (State != Qt::WindowNoState)
        Window->setWindowState(State);
    return true;
}
