#pragma once

#include "util/String.h"

// Stand-ins for the platform's dynamic-library calls, on the system's shared-object loader.
//
// Search order for LoadLibraryW: a name holding a '/' is used as given. Any other name is looked up
// with a trailing ".dll" (any letter case) replaced by ".so", first in the folder of the running
// program, then in the installed program's library folder (<prefix>/lib/kelbraxo), then in the
// absolute folders of LD_LIBRARY_PATH and the system's library folders. The
// current directory is never searched, not even through a relative or empty LD_LIBRARY_PATH entry.
// Libraries are opened with all symbols bound at once and kept local to the library.

// An opaque loaded-library handle; nullptr means none.
using TLibraryHandle = void*;

// The loaded library, or nullptr when it is not found or cannot be loaded.
[[nodiscard]] TLibraryHandle LoadLibraryW(const String& FileName);

// The address of the export ProcName, or nullptr when Library is none or lacks it.
[[nodiscard]] void* GetProcAddress(TLibraryHandle Library, const AnsiString& ProcName);

// Releases one load of Library; false for none or when the loader refuses.
bool FreeLibrary(TLibraryHandle Library);

// The platform file name for a library name: a trailing ".dll" becomes ".so". Exposed for tests.
std::string PlatformLibraryName(const String& FileName);
