#pragma once

#include "platform/dynlib/DynamicLibrary.h"
#include "services/Errors.h"
#include "util/String.h"

// Codes that TLibraryManager leaves in its error object.
enum TLibraryErrorCode : int {
    leNone = 0,
    leNotLoaded = 1,   // a lookup while no library is loaded
    leLoadFailed = 2,  // the library could not be loaded
    leNoSuchExport = 3 // the library has no export of that name
};

// Error texts come from the program's own string table; a code and its negative share one text.
class TLibraryError : public TError
{
public:
    void MakeError(bool IsErr, int ErrCode) override;
    String ErrorInfo(int ErrCode) override;
    String LastErrorInfo() override;
};

// Keeps at most one dynamic library loaded and looks up its exports. Nothing here throws or reports:
// the outcome of the last load or lookup is a code in the error object.
class TLibraryManager : public TObject
{
public:
    explicit TLibraryManager(const String& DllName = String());
    ~TLibraryManager() override;
    TLibraryManager(const TLibraryManager&) = delete;
    TLibraryManager& operator=(const TLibraryManager&) = delete;

    const String& DllName() const { return FDllName; }
    // Setting the current name again reloads nothing, even after a failed load; the empty name unloads.
    void SetDllName(const String& Value);

    // The export ProcName of the loaded library into ProcAddr (nullptr when there is none).
    bool GetProcAddr(const String& ProcName, void*& ProcAddr);

    bool Error() const { return FError.Number() != leNone; }
    String GetLastError() { return FError.LastErrorInfo(); }

    const TLibraryError& LibraryError() const { return FError; }
    bool IsLoaded() const { return FDLLHandle != nullptr; }

private:
    void LoadLib();
    void UnloadLib();

    TLibraryError FError;
    String FDllName;
    TLibraryHandle FDLLHandle = nullptr;
};
