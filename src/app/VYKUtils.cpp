/*
 * Finds the folder for the program's data and takes '/' paths apart or completes them.
 * GetAppDataFolder builds on the registry's common folder and falls back to the program's own when
 * that answer is empty.
 */
#include "app/VYKUtils.h"

#include <QCoreApplication>
#include <QString>

#include "app/VYKVariables.h"
#include "platform/desktop/QtString.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "util/Utils.h"

namespace {

constexpr char16_t PathDelimiter = u'/';

String ProgramFolder()
{
    // Qt knows this folder only once the application object exists; before that it is empty, and
    // GetAppDataFolder would end up with "/".
    return FromQString(QCoreApplication::applicationDirPath());
}

} // namespace

String GetCommonAppDataFolder()
{
    TRegistry Registry(KEY_READ);
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!Registry.OpenKey(u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false)) {
        return {};
    }
    String Folder;
    try {
        if (Registry.ValueExists(u"Common AppData")) {
            Folder = Registry.ReadString(u"Common AppData");
        }
    } catch (const ERegistryException&) {
        // A value of another type names no folder; the program's own folder is used instead.
        Folder.clear();
    }
    Registry.CloseKey();
    return Folder;
}

String GetAppDataFolder()
{
    const String Base = GetCommonAppDataFolder();
    String Folder;
    if (!Base.empty()) {
        // A base of "/data" and one of "/data/" give the same path, since the delimiter is added
        // only where it is missing.
        Folder = AddTrailingPathDelimiter(Base) + MakerName + PathDelimiter + ProductName + PathDelimiter;
    } else {
        Folder = AddTrailingPathDelimiter(ProgramFolder());
    }
    if (!IsBlank(Folder) && !DirectoryExists(PathFromString(Folder))) {
        // A folder that cannot be created is not reported; the path is returned all the same.
        (void)ForceDirectories(PathFromString(Folder));
    }
    return AddTrailingPathDelimiter(Folder);
}

String ExtractFileName(const String& Path)
{
    const auto Delimiter = Path.rfind(PathDelimiter);
    // "/a/b.txt" gives "b.txt" and "/a/" gives an empty name; a path without a delimiter comes
    // back whole.
    return Delimiter == String::npos ? Path : Path.substr(Delimiter + 1);
}

String AddTrailingPathDelimiter(const String& Path)
{
    if (!Path.empty() && Path.back() == PathDelimiter) {
        return Path;
    }
    return Path + PathDelimiter;
}
