/*
 * Sets a dialog's window flags and attaches an event filter, owned by the dialog, that reacts when
 * the dialog is minimised by restoring the owner's window first and then raising the dialog.
 */
#include "app/DialogFrame.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "app/WindowArrange.h"

namespace {

class TStayOnScreen : public QObject
{
public:
    explicit TStayOnScreen(QDialog* Dialog) : QObject(Dialog), FDialog(Dialog) { Dialog->installEventFilter(this); }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FDialog && Event->type() == QEvent::WindowStateChange && FDialog->isMinimized())
            // Once the window manager has finished minimising.
            QTimer::singleShot(0, this, [this] { BringBack(); });
        return QObject::eventFilter(Watched, Event);
    }

private:
    void BringBack()
    {
        // The call arrives through the event loop, by which time the dialog may have been closed.
        if (FDialog.isNull() || !FDialog->isVisible())
            return;
        if (QWidget* Owner = FDialog->parentWidget(); Owner != nullptr)
            Unminimise(Owner->window());
        BringToFront(FDialog);
    }

    QPointer<QDialog> FDialog;
};

} // namespace

void SetDialogFrame(QDialog* Dialog)
{
    // setWindowFlags hides a widget that is already showing, so this belongs before show().
    Dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    new TStayOnScreen(Dialog);
}
