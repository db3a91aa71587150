/*
 * Reads a Qt window's state and restored rectangle into a Windows-style placement record and
 * applies such a record to a window. Both directions use the same convention, the frame's position
 * with the content's size, so a stored record can be handed back to SetWindowPlacement.
 */
#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Restored rectangle as position (frame included) and content size.
QRect RestoredRect(const QWidget* Window)
{
    if (!(Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return QRect(Window->pos(), Window->size());
    const QRect Normal = Window->normalGeometry();
    if (!Normal.isValid())
        return QRect(Window->pos(), Window->size());
    // normalGeometry leaves the frame out while pos() includes it. With contents at (108,130) and
    // pos() at (100,100) the offset is (8,30), so a normal corner of (208,230) becomes (200,200).
    const QPoint FrameOffset = Window->geometry().topLeft() - Window->pos();
    return QRect(Normal.topLeft() - FrameOffset, Normal.size());
}

// A rectangle left over from a screen that is gone comes back onto the primary one.
QPoint OnSomeScreen(const QRect& Rect)
{
    const auto Screens = QGuiApplication::screens();
    // Any overlap, however small, leaves the position unchanged.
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
        // Both bits together make a minimised window come back maximised.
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
    // Minimised is tested first because the state can carry the maximised bit as well. Full screen
    // has no value of its own here and is recorded as maximised.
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
    // Right and bottom are exclusive: x 100 and width 640 give 740, where QRect::right() would
    // give 739.
    Placement.rcNormalPosition = RECT{Rect.x(), Rect.y(), Rect.x() + Rect.width(), Rect.y() + Rect.height()};
    return true;
}

bool SetWindowPlacement(QWidget* Window, const WINDOWPLACEMENT& Placement)
{
    if (!Window)
        return false;
    const RECT& R = Placement.rcNormalPosition;
    // 64 bits keep extreme stored edges from overflowing: -2147483648 to 2147483647 measures
    // 4294967295, which the limit below rejects.
    const int64_t Width = int64_t(R.right) - R.left;
    const int64_t Height = int64_t(R.bottom) - R.top;
    // Leave maximised/minimised first, so the rectangle becomes the one to restore to.
    if (Window->windowState() != Qt::WindowNoState)
        Window->setWindowState(Qt::WindowNoState);
    // An unusable rectangle leaves size and position alone, but the show command still applies.
    if (Width > 0 && Height > 0 && Width <= QWIDGETSIZE_MAX && Height <= QWIDGETSIZE_MAX) {
        const QRect Rect(R.left, R.top, static_cast<int>(Width), static_cast<int>(Height));
        Window->resize(Rect.size());
        Window->move(OnSomeScreen(Rect));
    }
    if (Placement.showCmd == SW_HIDE) {
        Window->hide();
        return true;
    }
    const Qt::WindowStates State = StateOf(Placement);
    // Nothing here calls show(); a hidden window takes on the state when it is next shown.
    if (State != Qt::WindowNoState)
        Window->setWindowState(State);
    return true;
}
