/*
 * Installs an event filter, owned by the button, that turns a plain Enter or Return press into
 * click() and consumes the key.
 */
#include "app/EnterClicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {

class TEnterClicks : public QObject
{
public:
    explicit TEnterClicks(QAbstractButton* Button) : QObject(Button), FButton(Button)
    {
        Button->installEventFilter(this);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FButton && Event->type() == QEvent::KeyPress) {
            const auto* Key = static_cast<QKeyEvent*>(Event);
            const bool Enter = Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter;
            // The keypad's Enter carries KeypadModifier, which is masked out; Ctrl+Enter still
            // goes on to the button.
            if (Enter && (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                // A held key clicks once; its repeats are swallowed, as are presses on a disabled
                // button.
                if (!Key->isAutoRepeat() && FButton->isEnabled())
                    FButton->click();
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QAbstractButton* FButton;
};

} // namespace

void ClickOnEnter(QAbstractButton* Button)
{
    new TEnterClicks(Button);
}
