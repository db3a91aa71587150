#pragma once

class QWidget;

// Where the program's windows appear: in front, and dialogs over the window they belong to.

// Gives a minimised window back the state it had before (normal or maximised).
void Unminimise(QWidget* Window);
// Shows Window (restored when minimised), raises it above the others and activates it.
void BringToFront(QWidget* Window);
// The dialog that Window waits on: a modal one, else a shown dialog that Window owns; nullptr when none.
QWidget* DialogWaitedOn(const QWidget* Window);
// Brings Window to the front as BringToFront does, but activates the dialog of Window that waits for an
// answer when there is one, since only that dialog takes keys then.
void BringToFrontWithDialog(QWidget* Window);
// Moves Dialog so that it stands centred over Window.
void CentreOver(QWidget* Dialog, const QWidget* Window);
