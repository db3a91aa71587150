#include "app/WindowArrange.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace {

// The topmost dialog that Window waits on: a modal one, else a shown dialog that Window owns.
QWidget* WaitingDialog(const QWidget* Window)
{
    if (QWidget* Modal = QApplication::activeModalWidget(); Modal != nullptr)
        return Modal;
    for (QWidget* Candidate : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(Candidate) != nullptr && Candidate->isVisible() &&
            Candidate->parentWidget() != nullptr && Candidate->parentWidget()->window() == Window)
            return Candidate;
    }
    return nullptr;
}

} // namespace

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

void BringToFrontWithDialog(QWidget* Window)
{
    QWidget* Dialog = WaitingDialog(Window);
    if (Dialog == nullptr)
        return BringToFront(Window);
    Unminimise(Window);
    Window->show();
    Window->raise();
    BringToFront(Dialog);
}

void CentreOver(QWidget* Dialog, const QWidget* Window)
{
    Dialog->move(Window->x() + (Window->width() - Dialog->width()) / 2,
                 Window->y() + (Window->height() - Dialog->height()) / 2);
}
