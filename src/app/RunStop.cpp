#include "app/RunStop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <utility>

namespace {

// Whether Widget or a control around it, visible, answers Escape itself.
bool WithinEscapeOwner(const QWidget* Widget)
{
    for (; Widget != nullptr && !Widget->isWindow(); Widget = Widget->parentWidget()) {
        if (Widget->isVisible() && Widget->property(OwnsEscapeProperty).toBool())
            return true;
    }
    return false;
}

} // namespace

TRunStop::TRunStop(QWidget* Window, QPushButton* Button)
    : FWindow(Window), FButton(Button), FCaption(Button->text()), FState(std::make_shared<TState>())
{
    FPrevious = SetKeyStateSource({});
    SetKeyStateSource([State = FState, Previous = FPrevious](int VirtualKey) {
        if (VirtualKey != VK_ESCAPE) {
            return Previous ? Previous(VirtualKey) : false;
        }
        if (State->Requested) {
            return true;
        }
        const bool Down = Previous && Previous(VirtualKey);
        if (!Down) {
            State->IgnoreHeld = false;
        } else if (WithinEscapeOwner(QApplication::focusWidget())) {
            // The key may be seen down before its key event arrives: held in such a control, it is its own.
            State->IgnoreHeld = true;
        } else if (!State->IgnoreHeld) {
            State->Requested = true; // a tap seen once stops the whole run
        }
        return State->Requested;
    });
    FButton->setText(QStringLiteral("Abbrechen"));
    FButton->setEnabled(true);
    QCoreApplication::instance()->installEventFilter(this);
}

TRunStop::~TRunStop()
{
    QCoreApplication::instance()->removeEventFilter(this);
    SetKeyStateSource(std::move(FPrevious));
    FButton->setText(FCaption);
}

bool TRunStop::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress && Watched->isWidgetType()) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Escape) {
            // Escape counts in the main window itself. One that a dialog or a message box takes (to close
            // itself), or a control of the window that answers it, is theirs: while it is still held down
            // it is no stop of the run.
            const auto* Target = static_cast<QWidget*>(Watched);
            if (Target->window() != FWindow || WithinEscapeOwner(Target)) {
                IgnoreHeldEscape();
            } else if (Key->isAutoRepeat() && FState->IgnoreHeld) {
                return true; // the same key, held on after its dialog closed
            } else if (Key->modifiers() == Qt::NoModifier) {
                Request();
                return true;
            }
        }
    }
    return QObject::eventFilter(Watched, Event);
}
