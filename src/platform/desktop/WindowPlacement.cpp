#include "platform/desktop/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/desktop/SizeOnlyPlacement.h"

namespace {

// The frame the window system gave the window; none known before it has been shown and framed.
// Asked of the window system each time: the widget's own copy (behind pos() and frameGeometry()) is
// refreshed only when the window moves, and misses a frame that changes after the move, as when a
// window manager gives a restored window its borders back.
QMargins FrameMargins(const QWidget* Window)
{
    const QWindow* Handle = Window->windowHandle();
    if (!Window->isVisible() || Handle == nullptr)
        return QMargins();
    return Handle->frameMargins();
}

QRect FrameGeometry(const QWidget* Window)
{
    return Window->geometry().marginsAdded(FrameMargins(Window));
}

// The restored rectangle. A window in the normal state gives its frame position and content size.
// Otherwise the frame it will have once restored is unknown (a maximised frame often lacks borders or
// even its title bar), so the rectangle is the restored content area, which Qt keeps exactly.
QRect RestoredRect(const QWidget* Window)
{
    const QRect Normal = Window->normalGeometry();
    if (!(Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) ||
        !Normal.isValid())
        return QRect(FrameGeometry(Window).topLeft(), Window->size());
    return Normal;
}

// A rectangle in 64 bits, so that any stored numbers can be measured before anything is clamped.
struct TSpan
{
    int64_t Left;
    int64_t Top;
    int64_t Width;
    int64_t Height;
};

int64_t OverlapArea(const TSpan& Rect, const QRect& Area)
{
    const int64_t Width =
        std::min(Rect.Left + Rect.Width, int64_t(Area.x()) + Area.width()) - std::max(Rect.Left, int64_t(Area.x()));
    const int64_t Height =
        std::min(Rect.Top + Rect.Height, int64_t(Area.y()) + Area.height()) - std::max(Rect.Top, int64_t(Area.y()));
    return Width > 0 && Height > 0 ? Width * Height : 0;
}

// The screen that shows most of Frame; nullptr when it lies on none.
const QScreen* ScreenShowing(const TSpan& Frame)
{
    const QScreen* Best = nullptr;
    int64_t BestArea = 0;
    for (const QScreen* Screen : QGuiApplication::screens()) {
        if (const int64_t Area = OverlapArea(Frame, Screen->availableGeometry()); Area > BestArea) {
            Best = Screen;
            BestArea = Area;
        }
    }
    return Best;
}

// Fits a frame around contents of the given size into the available area of the screen that shows most
// of it (the primary screen's top-left corner when it lies on none): the contents shrink until the frame
// fits, then the frame moves inside, so its title bar is always reachable. Gives the frame's position
// and the contents' size. A stored placement may come from a larger screen or another scale factor.
QRect FitFrame(TSpan Frame, const QMargins& Margins, QSize MinimumSize)
{
    Frame.Width = std::max<int64_t>(Frame.Width, MinimumSize.width() + Margins.left() + Margins.right());
    Frame.Height = std::max<int64_t>(Frame.Height, MinimumSize.height() + Margins.top() + Margins.bottom());
    const QScreen* Screen = ScreenShowing(Frame);
    if (Screen == nullptr) {
        Screen = QGuiApplication::primaryScreen();
        if (Screen == nullptr)
            return QRect(0, 0, 640, 480);
        Frame.Left = Screen->availableGeometry().x();
        Frame.Top = Screen->availableGeometry().y();
    }
    const QRect Area = Screen->availableGeometry();
    // The window never goes below its minimum size, even where that exceeds the screen.
    const int64_t Width =
        std::clamp<int64_t>(Frame.Width - Margins.left() - Margins.right(), MinimumSize.width(),
                            std::max({Area.width() - Margins.left() - Margins.right(), MinimumSize.width(), 1}));
    const int64_t Height =
        std::clamp<int64_t>(Frame.Height - Margins.top() - Margins.bottom(), MinimumSize.height(),
                            std::max({Area.height() - Margins.top() - Margins.bottom(), MinimumSize.height(), 1}));
    const int64_t FrameWidth = Width + Margins.left() + Margins.right();
    const int64_t FrameHeight = Height + Margins.top() + Margins.bottom();
    // Where the window cannot fit (a minimum size above the screen's), its top-left corner stays inside.
    const int64_t Left =
        std::max<int64_t>(std::min<int64_t>(Frame.Left, Area.x() + Area.width() - FrameWidth), Area.x());
    const int64_t Top =
        std::max<int64_t>(std::min<int64_t>(Frame.Top, Area.y() + Area.height() - FrameHeight), Area.y());
    return QRect(int(Left), int(Top), int(Width), int(Height));
}

// The smallest size the window allows: its own minimum, or its layout's.
QSize SmallestSize(const QWidget* Window)
{
    return Window->minimumSize().expandedTo(Window->minimumSizeHint()).expandedTo(QSize(1, 1));
}

// Fits a visible window in the normal state again, now that its frame is known.
void FitFramedWindow(QWidget* Window)
{
    const QRect Frame = FrameGeometry(Window);
    const QRect Fitted = FitFrame(TSpan{Frame.x(), Frame.y(), Frame.width(), Frame.height()}, FrameMargins(Window),
                                  SmallestSize(Window));
    if (Fitted.size() != Window->size())
        Window->resize(Fitted.size());
    if (Fitted.topLeft() != Frame.topLeft())
        Window->move(Fitted.topLeft());
}

// A window placed before it is shown has no frame yet: the window manager adds one when it first maps the
// window, and the frame may then reach beyond the screen. This watches the window until it is framed in
// the normal state, fits it once more, and goes; a window first shown in another state it leaves alone.
class TFitWhenFramed : public QObject
{
public:
    explicit TFitWhenFramed(QWidget* Window) : QObject(Window) { Window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const QEvent::Type Type = Event->type();
        if (Type != QEvent::Show && Type != QEvent::Move && Type != QEvent::Resize)
            return false;
        auto* Window = static_cast<QWidget*>(Watched);
        if (!Window->isVisible())
            return false;
        // Shown minimised or maximised, the window was placed by its contents, which already fit.
        const bool Normal = Window->windowState() == Qt::WindowNoState;
        if (Normal && FrameMargins(Window).isNull())
            return false;
        Window->removeEventFilter(this);
        if (Normal)
            FitFramedWindow(Window);
        deleteLater();
        return false;
    }
};

void FitAgainWhenFramed(QWidget* Window)
{
    for (QObject* Child : Window->children()) {
        if (auto* Earlier = dynamic_cast<TFitWhenFramed*>(Child))
            delete Earlier;
    }
    if (FrameMargins(Window).isNull())
        new TFitWhenFramed(Window);
}

// Only the size, fitted to the primary screen, where the window system places the window itself.
void SetSizeOnly(QWidget* Window, const RECT& R, int64_t Width, int64_t Height)
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    const QRect Area = Screen != nullptr ? Screen->availableGeometry() : QRect(0, 0, 640, 480);
    const QRect Fitted = FitFrame(TSpan{Area.x(), Area.y(), Width, Height}, QMargins(), SmallestSize(Window));
    Window->resize(Fitted.size());
    KeepPosition(Window, QPoint(R.left, R.top));
    KeepSizeOverLateFrame(Window);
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
    QRect Rect = RestoredRect(Window);
    // Without a position from the window system, the one the window was placed with stays.
    if (PlacesWindowsItself())
        Rect = QRect(KeptPosition(Window, Window->normalGeometry().topLeft()), Rect.size());
    Placement.rcNormalPosition = RECT{Rect.x(), Rect.y(), Rect.x() + Rect.width(), Rect.y() + Rect.height()};
    return true;
}

bool SetWindowPlacement(QWidget* Window, const WINDOWPLACEMENT& Placement)
{
    if (!Window)
        return false;
    const RECT& R = Placement.rcNormalPosition;
    const int64_t Width = int64_t(R.right) - R.left;
    // A flat or upside-down rectangle still gives the window its place and width.
    const int64_t Height = std::max<int64_t>(int64_t(R.bottom) - R.top, 0);
    // Leave maximised/minimised first, so the rectangle becomes the one to restore to.
    if (Window->windowState() != Qt::WindowNoState)
        Window->setWindowState(Qt::WindowNoState);
    const Qt::WindowStates State = Placement.showCmd == SW_HIDE ? Qt::WindowNoState : StateOf(Placement);
    if (Width > 0 && PlacesWindowsItself()) {
        SetSizeOnly(Window, R, Width, Height);
    } else if (Width > 0) {
        // As GetWindowPlacement gives it: the frame's position in the normal state, else the content area.
        const QMargins Margins = FrameMargins(Window);
        const bool FramePosition = State == Qt::WindowNoState;
        // In 64 bits: a stored position may lie at the very end of the 32-bit range.
        const TSpan Frame{FramePosition ? R.left : int64_t(R.left) - Margins.left(),
                          FramePosition ? R.top : int64_t(R.top) - Margins.top(),
                          Width + Margins.left() + Margins.right(), Height + Margins.top() + Margins.bottom()};
        const QRect Fitted = FitFrame(Frame, Margins, SmallestSize(Window));
        if (FramePosition) {
            Window->resize(Fitted.size());
            Window->move(Fitted.topLeft());
        } else {
            Window->setGeometry(Fitted.translated(Margins.left(), Margins.top()));
        }
        if (FramePosition)
            FitAgainWhenFramed(Window);
    }
    if (Placement.showCmd == SW_HIDE) {
        Window->hide();
        return true;
    }
    if (State != Qt::WindowNoState)
        Window->setWindowState(State);
    return true;
}
