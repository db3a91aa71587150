#include "app/RunStop.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <utility>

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
    // Escape counts in the main window itself, not while it closes a dialog or a message box.
    if (Event->type() == QEvent::KeyPress && Watched->isWidgetType() &&
        static_cast<QWidget*>(Watched)->window() == FWindow) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Escape && Key->modifiers() == Qt::NoModifier) {
            Request();
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
