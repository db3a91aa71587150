/*
 * Remembers whether Escape is held, from the key events passing through the application object,
 * and gives out a function that reports it.
 */
#include "platform/desktop/KeyStateFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

class TKeyStateFilter : public QObject
{
public:
    using QObject::QObject;

    bool EscapeDown = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* Key = static_cast<QKeyEvent*>(Event);
            // Auto-repeat can deliver releases while the key is still held, which would make the
            // state flicker.
            if (Key->key() == Qt::Key_Escape && !Key->isAutoRepeat())
                EscapeDown = Event->type() == QEvent::KeyPress;
            break;
        }
        case QEvent::ApplicationDeactivate:
            EscapeDown = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

} // namespace

TKeyStateSource InstallKeyStateFilter()
{
    QCoreApplication* App = QCoreApplication::instance();
    if (!App)
        return {};
    auto* Filter = new TKeyStateFilter(App);
    App->installEventFilter(Filter);
    // The application owns the filter, so the QPointer turns null when it goes and the source then
    // answers false.
    return [Filter = QPointer<TKeyStateFilter>(Filter)](int VirtualKey) {
        return VirtualKey == VK_ESCAPE && Filter && Filter->EscapeDown;
    };
}
