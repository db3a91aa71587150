#include "app/DialogOverOwner.h"

#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "app/WindowArrange.h"

TOwnerDisabled::TOwnerDisabled(QWidget* Owner) : FOwner(Owner)
{
    FOwner->setEnabled(false);
}

TOwnerDisabled::~TOwnerDisabled()
{
    if (FOwner) {
        FOwner->setEnabled(true);
        BringToFront(FOwner);
    }
}

void MakeTransientFor(QDialog* Dialog, QWidget* Window)
{
    QWidget* TopLevel = Window->window();
    // Both need their native windows for the relation; a hidden one is made now and kept.
    (void)TopLevel->winId();
    (void)Dialog->winId();
    Dialog->windowHandle()->setTransientParent(TopLevel->windowHandle());
}

bool CancelDialogOf(QWidget* Window)
{
    auto* Dialog = qobject_cast<QDialog*>(DialogWaitedOn(Window));
    if (Dialog == nullptr)
        return false;
    Dialog->reject();
    return true;
}

TCancelOnOwnerEscape::TCancelOnOwnerEscape(QWidget* Owner, QDialog* Dialog) : FOwner(Owner), FDialog(Dialog)
{
    Owner->installEventFilter(this);
}

TCancelOnOwnerEscape::~TCancelOnOwnerEscape()
{
    if (FOwner)
        FOwner->removeEventFilter(this);
}

bool TCancelOnOwnerEscape::eventFilter(QObject* Watched, QEvent* Event)
{
    // A disabled window ignores keys, so they are seen here, on their way up from its focused control.
    if (Event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(Event)->key() != Qt::Key_Escape)
        return QObject::eventFilter(Watched, Event);
    if (!FDialog || !FDialog->isVisible())
        return QObject::eventFilter(Watched, Event);
    FDialog->reject();
    return true;
}

int RunOverOwner(QDialog* Dialog, QWidget* Owner)
{
    // A minimised window would keep the dialog, which belongs to it, out of sight.
    BringToFront(Owner);
    const TOwnerDisabled Scope(Owner);
    // A child of the disabled window would be disabled with it.
    Dialog->setEnabled(true);
    MakeTransientFor(Dialog, Owner);
    const TCancelOnOwnerEscape Escape(Owner, Dialog);
    Dialog->setResult(QDialog::Rejected);

    QEventLoop Loop;
    QObject::connect(Dialog, &QDialog::finished, &Loop, &QEventLoop::quit);
    BringToFront(Dialog);
    if (Dialog->isVisible())
        Loop.exec();
    return Dialog->result();
}
