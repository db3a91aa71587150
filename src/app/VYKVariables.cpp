#include "app/VYKVariables.h"

String ApplicationTitle;
String AppDataFolder;
const String MakerName = u"Brelmacore";
const String ProductName = u"Kelbraxo";
bool RunApplication = true;
String CurrentPassword;
bool DeleteAfterEncrypt = false;
