#pragma once

#include <string>

inline constexpr const char* ContainerExtension = ".vyk";

// The container's name for a text file, by the same rule as the window's: everything from the last dot
// of the last path component on is replaced by ".vyk" (so ".notes" becomes ".vyk", and "a.txt",
// "a.TXT" and "a.md" all become "a.vyk"); a component without a dot gets ".vyk" appended.
std::string ContainerPathFor(const std::string& TextPath);
