#pragma once

#include <string>

// Bringing the program's windows forward. Wayland lets a window come forward only with a token from the
// compositor. A launcher gives each program it starts one in XDG_ACTIVATION_TOKEN; a later start passes
// its token to the running window, which activates itself with it.

// The token this process was launched with, taken out of the environment so that nothing started
// later inherits it; empty without one.
std::string TakeLaunchActivationToken();

// Lets the next activation of one of the program's windows use Token (Qt's Wayland client takes it from
// XDG_ACTIVATION_TOKEN when a window is activated, and drops it then). Nothing for an empty token; on X11
// it has no effect.
void OfferActivationToken(const std::string& Token);

// False while Qt's focus window has lost its platform window, as a dialog that has just been closed does
// on Wayland: Qt's Wayland client (6.4) then asks that window for its surface when it activates another
// window, and crashes. The compositor gives the focus back itself meanwhile.
bool CanActivateWindows();
