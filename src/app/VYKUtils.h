#pragma once

#include "util/String.h"

// The machine-wide application data folder of the system ("Common AppData" shell folder); empty when
// the shell folder key or value is missing.
String GetCommonAppDataFolder();

// The program's data folder with a trailing separator: <Common AppData>/Brelmacore/Kelbraxo/, created
// when missing, or the program's own folder when there is no common one.
String GetAppDataFolder();

// File-name helpers on native ('/') paths.
String ExtractFileName(const String& Path);
// Path followed by '/' unless it already ends with one; "" gives "/".
String AddTrailingPathDelimiter(const String& Path);
