#pragma once

#include "util/String.h"

// The program's own string table, compiled in. This program keeps no entries in it, so every
// number gives the empty string.
String LoadStringW(unsigned Ident);
