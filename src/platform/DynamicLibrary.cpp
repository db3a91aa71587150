/*
 * Loads shared libraries with dlopen behind functions that carry Windows names. A requested name
 * becomes UTF-8, with a .dll ending swapped for .so; a name with a slash is then opened as it
 * stands, while a bare one is tried in a list of folders built anew for each load. The handle from
 * LoadLibraryW is what GetProcAddress and FreeLibrary work on, and a failed load or lookup gives
 * null.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD so that no name is silently shortened.
std::string ToUtf8(const String& Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char32_t C = Text[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which then takes
            // the four-byte form below.
            C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
            ++I;
        } else if (C >= 0xD800 && C <= 0xDFFF) {
            C = 0xFFFD;
        }
        if (C < 0x80) {
            Out += static_cast<char>(C);
        } else if (C < 0x800) {
            Out += static_cast<char>(0xC0 | (C >> 6));
            Out += static_cast<char>(0x80 | (C & 0x3F));
        } else if (C < 0x10000) {
            Out += static_cast<char>(0xE0 | (C >> 12));
            Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
            Out += static_cast<char>(0x80 | (C & 0x3F));
        } else {
            Out += static_cast<char>(0xF0 | (C >> 18));
            Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
            Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
            Out += static_cast<char>(0x80 | (C & 0x3F));
        }
    }
    return Out;
}

bool EndsWithDll(std::string_view Name)
{
    // Without this check the subtraction below would wrap for a short name and substr would throw.
    if (Name.size() < 4)
        return false;
    const std::string_view Tail = Name.substr(Name.size() - 4);
    // Setting bit 0x20 folds ASCII capitals to small letters, so ".DLL" and ".Dll" match too.
    return Tail[0] == '.' && (Tail[1] | 0x20) == 'd' && (Tail[2] | 0x20) == 'l' && (Tail[3] | 0x20) == 'l';
}

fs::path ProgramFolder()
{
    std::error_code Error;
    const fs::path Program = fs::read_symlink("/proc/self/exe", Error);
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
    // Dropping empty and relative entries keeps the search independent of the current directory;
    // it also discards the empty path that ProgramFolder gives when the link cannot be read.
    auto AddAbsolute = [&Folders](const fs::path& Folder) {
        if (Folder.is_absolute())
            Folders.push_back(Folder);
    };
    AddAbsolute(ProgramFolder());
    if (const char* Env = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view Rest(Env);
        while (!Rest.empty()) {
            const auto Colon = Rest.find(':');
            AddAbsolute(fs::path(Rest.substr(0, Colon)));
            Rest = Colon == std::string_view::npos ? std::string_view() : Rest.substr(Colon + 1);
        }
    }
    const fs::path CFolder = CLibraryFolder();
    AddAbsolute(fs::path("/usr/local/lib"));
    if (!CFolder.empty()) {
        AddAbsolute(CFolder);
        // For /lib/x86_64-linux-gnu this adds /usr/lib/x86_64-linux-gnu. An absolute right-hand
        // side would replace "/usr" altogether, hence relative_path.
        AddAbsolute(fs::path("/usr") / CFolder.relative_path());
    }
    AddAbsolute(fs::path("/lib"));
    AddAbsolute(fs::path("/usr/lib"));
    return Folders;
}

TLibraryHandle OpenFile(const std::string& Path)
{
    // RTLD_NOW makes an unresolved function fail the load here instead of at its first call;
    // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded later.
    return dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

std::string PlatformLibraryName(const String& FileName)
{
    std::string Name = ToUtf8(FileName);
    if (EndsWithDll(Name))
        Name.replace(Name.size() - 4, 4, ".so");
    return Name;
}

TLibraryHandle LoadLibraryW(const String& FileName)
{
    const std::string Name = PlatformLibraryName(FileName);
    // c_str() would end at an embedded null and so name a different file.
    if (Name.empty() || Name.find('\0') != std::string::npos)
        return nullptr;
    if (Name.find('/') != std::string::npos)
        return OpenFile(Name);
    for (const fs::path& Folder : SearchFolders()) {
        const fs::path Candidate = Folder / Name;
        std::error_code Error;
        // A file that exists but that dlopen refuses, such as one for another architecture, does
        // not end the search either: the next folder is tried.
        if (!fs::is_regular_file(Candidate, Error))
            continue;
        if (TLibraryHandle Library = OpenFile(Candidate.string()))
            return Library;
    }
    return nullptr;
}

void* GetProcAddress(TLibraryHandle Library, const AnsiString& ProcName)
{
    // With glibc a null handle means RTLD_DEFAULT, so dlsym would search the whole program instead
    // of failing.
    if (Library == nullptr || ProcName.find('\0') != AnsiString::npos)
        return nullptr;
    return dlsym(Library, ProcName.c_str());
}

bool FreeLibrary(TLibraryHandle Library)
{
    // dlopen counts references, so each successful load needs its own call here.
    return Library != nullptr && dlclose(Library) == 0;
}
