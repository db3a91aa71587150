/*
 * Finds and opens shared objects for callers that use Windows-style names. A name is converted to
 * UTF-8 and its ending adapted, then it is either opened as a path or joined to each folder of an
 * ordered list until one candidate loads. The list is built anew for every such search, so it
 * follows the current environment. The handle that comes back is the loader's own, and symbol
 * lookup and release pass it straight on.
 */
#include "platform/dynlib/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/Unicode.h"

namespace fs = std::filesystem;

namespace {

bool EndsWithDll(std::string_view Name)
{
    if (Name.size() < 4)
        return false;
    const std::string_view Tail = Name.substr(Name.size() - 4);
    // Setting bit 0x20 folds an ASCII capital to its small letter: 'D' is 0x44 and becomes 0x64,
    // 'd'.
    return Tail[0] == '.' && (Tail[1] | 0x20) == 'd' && (Tail[2] | 0x20) == 'l' && (Tail[3] | 0x20) == 'l';
}

// Where an installed package keeps the program's own libraries; set from the install prefix at build time.
#ifdef KELBRAXO_PRIVATE_LIBRARY_FOLDER
constexpr const char* PrivateLibraryFolder = KELBRAXO_PRIVATE_LIBRARY_FOLDER;
#else
constexpr const char* PrivateLibraryFolder = "";
#endif

fs::path ProgramFolder()
{
    std::error_code Error;
    const fs::path Program = fs::read_symlink("/proc/self/exe", Error);
    // A failed read gives an empty path, which is not absolute and so drops out of the search
    // list.
    return Error ? fs::path() : Program.parent_path();
}

// The folder that holds the C library, which is the multiarch library folder on Debian.
fs::path CLibraryFolder()
{
    Dl_info Info{};
    if (dladdr(reinterpret_cast<void*>(&std::abort), &Info) == 0 || Info.dli_fname == nullptr)
        return {};
    const fs::path Library(Info.dli_fname);
    return Library.is_absolute() ? Library.parent_path() : fs::path();
}

std::vector<fs::path> SearchFolders()
{
    std::vector<fs::path> Folders;
    auto AddAbsolute = [&Folders](const fs::path& Folder) {
        if (Folder.is_absolute())
            Folders.push_back(Folder);
    };
    AddAbsolute(ProgramFolder());
    AddAbsolute(fs::path(PrivateLibraryFolder));
    if (const char* Env = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view Rest(Env);
        while (!Rest.empty()) {
            // "/a::/b" yields "/a", an empty entry and "/b"; the empty one, which would mean the
            // current directory, is dropped by AddAbsolute.
            const auto Colon = Rest.find(':');
            AddAbsolute(fs::path(Rest.substr(0, Colon)));
            Rest = Colon == std::string_view::npos ? std::string_view() : Rest.substr(Colon + 1);
        }
    }
    const fs::path CFolder = CLibraryFolder();
    AddAbsolute(fs::path("/usr/local/lib"));
    if (!CFolder.empty()) {
        AddAbsolute(CFolder);
        // Joining an absolute path would discard "/usr", hence relative_path: "/lib/x" gives
        // "/usr/lib/x".
        AddAbsolute(fs::path("/usr") / CFolder.relative_path());
    }
    AddAbsolute(fs::path("/lib"));
    AddAbsolute(fs::path("/usr/lib"));
    return Folders;
}

TLibraryHandle OpenFile(const std::string& Path)
{
    return dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

std::string PlatformLibraryName(const String& FileName)
{
    std::string Name = StringToUtf8(FileName);
    if (EndsWithDll(Name))
        Name.replace(Name.size() - 4, 4, ".so");
    return Name;
}

TLibraryHandle LoadLibraryW(const String& FileName)
{
    const std::string Name = PlatformLibraryName(FileName);
    // An embedded NUL would cut the name short at c_str(), and a different file would be opened.
    if (Name.empty() || Name.find('\0') != std::string::npos)
        return nullptr;
    // The ending is already replaced here, so "sub/x.dll" opens "sub/x.so".
    if (Name.find('/') != std::string::npos)
        return OpenFile(Name);
    for (const fs::path& Folder : SearchFolders()) {
        const fs::path Candidate = Folder / Name;
        std::error_code Error;
        if (!fs::is_regular_file(Candidate, Error))
            continue;
        // A file that exists but does not load is passed over, and the next folder gets its turn.
        if (TLibraryHandle Library = OpenFile(Candidate.string()))
            return Library;
    }
    return nullptr;
}

void* GetProcAddress(TLibraryHandle Library, const AnsiString& ProcName)
{
    if (Library == nullptr || ProcName.find('\0') != AnsiString::npos)
        return nullptr;
    return dlsym(Library, ProcName.c_str());
}

bool FreeLibrary(TLibraryHandle Library)
{
    return Library != nullptr && dlclose(Library) == 0;
}
