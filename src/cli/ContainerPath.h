#pragma once

#include <string>

inline constexpr const char* ContainerExtension = ".vyk";

// The container's name for a text file: the extension of the last path component replaced by
// ".vyk", or ".vyk" appended when that component has none. A leading dot does not start an
// extension (".notes" becomes ".notes.vyk").
std::string ContainerPathFor(const std::string& TextPath);
