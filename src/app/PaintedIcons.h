#pragma once

#include <QIcon>

class QPalette;

// Icons of the program's own, drawn as paths at whatever size and scale they are asked for, so that they
// stay sharp on a screen of any pixel density; in the palette's button-text colour (its disabled one for
// a disabled button).

// An eye: the prompt's button that shows the password while it is held.
QIcon RevealIcon(const QPalette& Palette);
// A gear: the options, where the desktop's icon theme has no settings icon of its own.
QIcon SettingsIcon(const QPalette& Palette);
