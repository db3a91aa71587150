/*
 * Lists a folder, without descending into subfolders, as sorted names or as a map from name to
 * content that tests can compare directly.
 */
#include "FolderContents.h"

#include <algorithm>

#include "TempDir.h"

namespace fs = std::filesystem;

std::vector<std::string> FolderNames(const fs::path& Folder)
{
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Names.push_back(Entry.path().filename().string());
    // The iterator promises no order, so sorting makes the result comparable.
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::map<std::string, std::string> FolderSnapshot(const fs::path& Folder)
{
    std::map<std::string, std::string> Entries;
    for (const auto& Entry : fs::directory_iterator(Folder)) {
        const std::string Name = Entry.path().filename().string();
        // Links come first because is_regular_file and is_directory follow them and would report
        // the target.
        if (Entry.is_symlink())
            Entries[Name] = "link to " + fs::read_symlink(Entry.path()).string();
        else if (Entry.is_regular_file())
            Entries[Name] = ReadFileBytes(Entry.path());
        else if (Entry.is_directory())
            Entries[Name] = "(folder)";
        else
            Entries[Name] = "(special)";
    }
    return Entries;
}
