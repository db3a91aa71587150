/*
 * Holds on to what a window would otherwise lose where the window system places it: its stored
 * position, kept as a dynamic property of the widget, and its size, followed by an event filter.
 * The filter records the size while there is no frame; the first watched event that finds one
 * makes it restore that size and delete itself.
 */
#include "platform/desktop/SizeOnlyPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSize>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

constexpr const char* PositionProperty = "kelbraxoKeptPosition";

bool Framed(const QWidget* Window)
{
    const QWindow* Handle = Window->windowHandle();
    return Window->isVisible() && Handle != nullptr && !Handle->frameMargins().isNull();
}

// Follows the size the window has while it is unframed; when its frame comes, gives it that size back
// (if the frame took its room from the contents) and goes.
class TSizeOverLateFrame : public QObject
{
public:
    explicit TSizeOverLateFrame(QWidget* Window) : QObject(Window), FSize(Window->size())
    {
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const QEvent::Type Type = Event->type();
        if (Type != QEvent::Show && Type != QEvent::Resize && Type != QEvent::Move && Type != QEvent::WindowStateChange)
            return false;
        auto* Window = static_cast<QWidget*>(Watched);
        if (!Framed(Window)) {
            // A maximised or full-screen size must not replace the one to go back to.
            if (Window->windowState() == Qt::WindowNoState)
                FSize = Window->size();
            return false;
        }
        // Removed before the resize, whose own event would otherwise re-enter this filter.
        Window->removeEventFilter(this);
        if (Window->windowState() == Qt::WindowNoState && Window->size() != FSize)
            Window->resize(FSize);
        deleteLater();
        return false;
    }

private:
    QSize FSize;
};

} // namespace

bool PlacesWindowsItself()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void KeepPosition(QWidget* Window, QPoint Position)
{
    Window->setProperty(PositionProperty, Position);
}

QPoint KeptPosition(const QWidget* Window, QPoint Fallback)
{
    // A property never set reads as an invalid QVariant, so a kept (0, 0) still differs from none.
    const QVariant Kept = Window->property(PositionProperty);
    return Kept.isValid() ? Kept.toPoint() : Fallback;
}

void KeepSizeOverLateFrame(QWidget* Window)
{
    if (!PlacesWindowsItself() || Framed(Window))
        return;
    for (QObject* Child : Window->children()) {
        if (auto* Earlier = dynamic_cast<TSizeOverLateFrame*>(Child))
            delete Earlier;
    }
    // Owned by the window as its child, so it goes with the window if no frame ever comes.
    new TSizeOverLateFrame(Window);
}
