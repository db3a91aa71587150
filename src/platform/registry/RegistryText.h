#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/RegistryHive.h"

// The .reg file form of a hive. RootName is the section prefix, e.g. "HKEY_CURRENT_USER".

// UTF-8 text without a byte order mark, as regedit reads it.
std::string SerializeHive(const THive& Hive, std::string_view RootName);
// Accepts UTF-16 LE with its mark and UTF-8 with or without one. Empty or blank text is an empty hive;
// anything malformed gives nullopt.
std::optional<THive> ParseHive(std::string_view Bytes, std::string_view RootName);
