#pragma once

#include <string>

// The graphical session this process runs in, as a part of a file name: the Wayland display when there
// is one, else the X display (its screen number left out, "unix:1" the same as ":1"), else the login
// session's id; empty when none is known. Every program of one session sees the same display, while
// XDG_SESSION_ID is missing from programs that a desktop starts through the user's service manager, so
// the display comes first. Only letters, digits and "._:-" appear; any other byte is written as %XX,
// and a key that would grow long is shortened to a hash of itself.
std::string GraphicalSessionKey();

// Name followed by "@" and the session's key, or Name alone when no session is known: one instance
// lock and one window socket per session, so that a second session of the same user, which shares its
// runtime folder, gets a window of its own.
std::string SessionInstanceName(const std::string& Name);
