#pragma once

#include <string>
#include <string_view>

#include "util/String.h"

// UTF-8 to UTF-16. Each byte that does not start a well-formed sequence (overlong forms, surrogates,
// values above U+10FFFF, cut sequences) becomes U+FFFD; the conversion never fails.
String Utf8ToString(std::string_view Text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string StringToUtf8(const String& Text);
std::string StringToUtf8(std::u16string_view Text);

// True when Text is well-formed UTF-8 (empty and pure ASCII text included).
bool IsValidUtf8(std::string_view Text);
