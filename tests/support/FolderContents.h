#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The names in a folder, sorted: to see that no temporary or partial file stays behind.
std::vector<std::string> FolderNames(const std::filesystem::path& Folder);

// Every entry of a folder by name with its bytes, where a link points, or what kind of special file it
// is: to compare a folder before and after.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& Folder);
