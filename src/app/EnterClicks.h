#pragma once

class QAbstractButton;

// Enter and Return press Button while it has the focus, as Space does. Qt gives a push button this only
// in a dialog, and a tool button never.
void ClickOnEnter(QAbstractButton* Button);
