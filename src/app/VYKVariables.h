#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/Password.h"
#include "util/String.h"

// Process-wide state of the application shell; touched on the main thread only.
extern String ApplicationTitle; // "Kelbraxo 1.0", set by the start-up before the main window exists
extern String AppDataFolder;
extern const String MakerName;
extern const String ProductName;
extern bool RunApplication;
extern TPassword CurrentPassword; // memory only: never logged, written or shown in the clear
// CurrentPassword is known to be the one the user means: typed twice, or proven right by a container
// that could check it. Only then may an encryption take it as offered without asking for it again.
extern bool CurrentPasswordProven;
extern bool DeleteAfterEncrypt;
extern bool UseSecondFormat;          // new containers in the second format, which older versions cannot open
extern bool RefuseOriginalFormat;     // open no container of the original format, which detects no change
extern int32_t LockAfterSeconds;      // the window locks after this long without input; 0: never
extern int32_t ClipboardClearSeconds; // text of ours leaves the clipboard after this long; 0: it stays

// ---- Single instance ------------------------------------------------------------------------------
// The main window of a running instance, as a later start reaches it.
struct TAppWindow
{
    std::filesystem::path Endpoint;
};

// The running instance's window when its title begins with Prefix (compared case-sensitively).
std::optional<TAppWindow> FindAppWindow(const String& Prefix);
// Shows the running instance's window, brings it to the front and activates it, with the activation
// token that this start was launched with; nothing without one.
void ShowAppWindow();
// Where this instance's window answers later starts in the same desktop session; none without a private
// runtime folder.
std::optional<std::filesystem::path> AppWindowEndpoint();
// Once per process, before any window exists; Arguments are the command-line arguments after the
// program's name. A second instance brings the running window forward, hands it the first argument,
// a relative path completed by this process's working folder (waiting until the running instance has
// dealt with it), and sets RunApplication to false. False when the running instance gave no answer, so
// that nothing reached it. A first argument that the window could not take (ArgumentIsText false: its
// bytes are not UTF-8; or a path longer than MaxHandOffChars) is not sent: HandOffRefused says why.
[[nodiscard]] bool DecideInstance(const std::vector<String>& Arguments, bool ArgumentIsText = true);
// Why a second start did not hand its first argument over; empty when it did, or had none.
extern std::string HandOffRefused;
