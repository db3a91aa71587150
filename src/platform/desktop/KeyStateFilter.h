#pragma once

#include "platform/keystate/KeyState.h"

// Watches every key event of the application and returns a source that answers from what it saw last.
// Leaving the application counts as letting go, since the release is then never seen.
TKeyStateSource InstallKeyStateFilter();
