/*
 * Loads a library by name, looks up its exports and records each outcome as a code that
 * TLibraryError turns into text. The constructor and SetDllName both load through LoadLib, and the
 * destructor unloads. An address from GetProcAddr is good only while its library stays loaded.
 */
#include "services/LibraryManager.h"

#include <cstdlib>

#include "platform/dynlib/OwnStrings.h"
#include "util/AnsiCodePage.h"

void TLibraryError::MakeError(bool IsErr, int ErrCode)
{
    SetNumber(0);
    if (IsErr)
        SetNumber(ErrCode);
}

String TLibraryError::ErrorInfo(int ErrCode)
{
    if (ErrCode == 0)
        return {};
    // The magnitude of INT_MIN does not fit an int, but it does fit the table's unsigned numbers.
    const unsigned Ident = ErrCode < 0 ? 0u - static_cast<unsigned>(ErrCode) : static_cast<unsigned>(ErrCode);
    return LoadStringW(Ident);
}

String TLibraryError::LastErrorInfo()
{
    return ErrorInfo(Number());
}

TLibraryManager::TLibraryManager(const String& DllName) : FDllName(DllName)
{
    if (!FDllName.empty())
        LoadLib();
}

TLibraryManager::~TLibraryManager()
{
    UnloadLib();
}

void TLibraryManager::SetDllName(const String& Value)
{
    if (Value == FDllName)
        return;
    FDllName = Value;
    if (!FDllName.empty())
        LoadLib();
    else
        UnloadLib();
}

bool TLibraryManager::GetProcAddr(const String& ProcName, void*& ProcAddr)
{
    // Cleared first, so a failed lookup never leaves the caller with an earlier address.
    ProcAddr = nullptr;
    if (FDLLHandle == nullptr) {
        FError.SetNumber(leNotLoaded);
        return false;
    }
    ProcAddr = GetProcAddress(FDLLHandle, StringToAnsi(ProcName));
    FError.SetNumber(ProcAddr != nullptr ? leNone : leNoSuchExport);
    return ProcAddr != nullptr;
}

void TLibraryManager::LoadLib()
{
    // The old library goes first, so after a failed load none is loaded.
    UnloadLib();
    FDLLHandle = LoadLibraryW(FDllName);
    FError.SetNumber(FDLLHandle == nullptr ? leLoadFailed : leNone);
}

void TLibraryManager::UnloadLib()
{
    if (FDLLHandle != nullptr) {
        FreeLibrary(FDLLHandle);
        // Reset so that a later unload, such as the destructor's, does not free the handle twice.
        // The error code stays as it was.
        FDLLHandle = nullptr;
    }
}
