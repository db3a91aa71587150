#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/String.h"

struct TRegKey;
struct TRegValue;

// The .reg text form of hive contents: lines, quoting, hex lists and the file's encodings.

inline constexpr std::u16string_view HeaderLine = u"Windows Registry Editor Version 5.00";

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string EncodeUtf8(const String& Text);
String Ascii(std::string_view Text);
// Without leading blanks and trailing blanks or CR.
std::u16string_view Trim(std::u16string_view Text);
// The file's bytes as text: UTF-16 LE with its mark, or UTF-8 with or without one; nullopt when invalid.
std::optional<String> DecodeFile(std::string_view Bytes);
std::vector<std::u16string_view> SplitLines(std::u16string_view Text);

// A value as one line (with continuations for long hex lists), and back.
String ValueLine(const TRegValue& Value);
// One value line (continuations already joined) into Key; false when it is malformed.
bool ParseValueLine(std::u16string_view Line, TRegKey& Key);
// Whether the data after the name is a hex list, the only form that continues on further lines.
bool IsHexData(std::u16string_view Line);
// A key name without control characters or unpaired surrogates.
bool IsValidSegment(const String& Segment);
