#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryHive.h"
#include "util/String.h"

// One value as a line of .reg text: quoted names and strings, dword numbers and hex lists.

String Ascii(std::string_view Text);
// Without leading blanks and trailing blanks or CR.
std::u16string_view Trim(std::u16string_view Text);

// A value as one line (with continuations for long hex lists), and back.
String ValueLine(const TRegValue& Value);
// One value line (continuations already joined); nullopt when it is malformed.
std::optional<TRegValue> ParseValueLine(std::u16string_view Line);
// Whether the data after the name is a hex list, the only form that continues on further lines.
bool IsHexData(std::u16string_view Line);
