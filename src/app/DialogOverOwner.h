#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// The program's own dialogs (the prompt, the options) stand over the window they belong to without being
// modal in Qt's sense: Qt drops the close box and the keys of a window that a modal dialog blocks, and
// on Wayland the compositor may hand that window the keyboard all the same, which then reached nothing.
// Instead the window is disabled while the dialog is open, and its close box and Escape cancel the
// dialog.

// Makes Dialog transient for Window's top-level window, so that the window manager or the compositor
// keeps it above that window and near it; on Wayland, where a program cannot place its windows, nothing
// else puts a dialog over its window.
void MakeTransientFor(QDialog* Dialog, QWidget* Window);

// Cancels the dialog that Window waits on, as its Abbruch would; false when there is none.
bool CancelDialogOf(QWidget* Window);

// Disables Owner while a dialog of it is open; gives it back its input and brings it forward however
// the dialog ends.
class TOwnerDisabled
{
public:
    explicit TOwnerDisabled(QWidget* Owner);
    ~TOwnerDisabled();
    TOwnerDisabled(const TOwnerDisabled&) = delete;
    TOwnerDisabled& operator=(const TOwnerDisabled&) = delete;

private:
    QPointer<QWidget> FOwner;
};

// While it lives, Escape pressed on Owner, which is disabled while Dialog is open, cancels Dialog.
class TCancelOnOwnerEscape : public QObject
{
public:
    TCancelOnOwnerEscape(QWidget* Owner, QDialog* Dialog);
    ~TCancelOnOwnerEscape() override;
    TCancelOnOwnerEscape(const TCancelOnOwnerEscape&) = delete;
    TCancelOnOwnerEscape& operator=(const TCancelOnOwnerEscape&) = delete;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QWidget> FOwner;
    QPointer<QDialog> FDialog;
};

// Shows Dialog over Owner, which is disabled meanwhile, and waits until the dialog is answered (its
// buttons, Escape, its close box, or Owner's close box or Escape); returns the dialog's result.
int RunOverOwner(QDialog* Dialog, QWidget* Owner);
