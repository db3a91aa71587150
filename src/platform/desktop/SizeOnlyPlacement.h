#pragma once

#include <QPoint>

class QWidget;

// Where the window system places every window itself and tells no program where its windows are
// (Wayland), a placement keeps a window's size and state only. The position of the stored record stays
// on the window and is handed back unchanged, so that a session on X11 still finds the window where it
// was left there.

// True when the window system places windows itself.
bool PlacesWindowsItself();

// Remembers Position as the window's stored position; KeptPosition gives it back.
void KeepPosition(QWidget* Window, QPoint Position);
// The position remembered for Window; Fallback when none was.
QPoint KeptPosition(const QWidget* Window, QPoint Fallback);

// A frame that Qt draws itself (when the compositor asks programs to decorate themselves) comes only
// after the window is shown, and Qt takes it out of the size the window had, so that every start would
// shrink the window by its frame. This gives a window in the normal state its size back once, when its
// frame first appears. Nothing where windows are placed by the program.
void KeepSizeOverLateFrame(QWidget* Window);
