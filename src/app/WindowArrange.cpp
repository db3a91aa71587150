/*
 * Restores, raises and centres windows, and sends the activation to the dialog a window waits on
 * when there is one.
 */
#include "app/WindowArrange.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include "platform/desktop/Activation.h"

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
    if (CanActivateWindows())
        Window->activateWindow();
}

QWidget* DialogWaitedOn(const QWidget* Window)
{
    // A modal dialog wins whichever window owns it, since it blocks input to the others.
    if (QWidget* Modal = QApplication::activeModalWidget(); Modal != nullptr)
        return Modal;
    for (QWidget* Candidate : QApplication::topLevelWidgets()) {
        // The parent may be a widget inside Window, so the top-level windows are compared.
        if (qobject_cast<QDialog*>(Candidate) != nullptr && Candidate->isVisible() &&
            Candidate->parentWidget() != nullptr && Candidate->parentWidget()->window() == Window->window())
            return Candidate;
    }
    return nullptr;
}

void BringToFrontWithDialog(QWidget* Window)
{
    QWidget* Dialog = DialogWaitedOn(Window);
    if (Dialog == nullptr)
        return BringToFront(Window);
    Unminimise(Window);
    Window->show();
    Window->raise();
    // Raised after its window, so that the dialog ends up above it.
    BringToFront(Dialog);
}

void CentreOver(QWidget* Dialog, const QWidget* Window)
{
    // A dialog 400 wide over a window 800 wide at x 100 goes to 300; a wider dialog sticks out
    // equally on both sides.
    Dialog->move(Window->x() + (Window->width() - Dialog->width()) / 2,
                 Window->y() + (Window->height() - Dialog->height()) / 2);
}
