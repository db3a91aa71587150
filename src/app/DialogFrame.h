#pragma once

class QDialog;

// Gives Dialog the frame of a dialog of fixed size: a title and a close box, no minimise and no
// maximise. Some window managers (openbox) offer to minimise every dialog all the same, and take the
// program's main window along, so that nothing of the program is left on screen while it waits for the
// dialog's answer: a dialog minimised that way comes back at once, and with it the window it belongs to.
void SetDialogFrame(QDialog* Dialog);
