#pragma once

#include "util/String.h"

// Process-wide state of the application shell; touched on the main thread only.
extern String ApplicationTitle;  // "Kelbraxo 1.0", set by the start-up before the main window exists
extern String AppDataFolder;
extern const String MakerName;
extern const String ProductName;
extern bool RunApplication;
extern String CurrentPassword;   // memory only: never logged, written or shown in the clear
extern bool DeleteAfterEncrypt;
