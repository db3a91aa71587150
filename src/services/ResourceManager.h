#pragma once

#include <cstdint>
#include <memory>

#include "services/LibraryManager.h"
#include "util/NotifyEvent.h"
#include "util/String.h"

// The one export of a language resource library: copies string ResID into Buffer, which holds BufSize
// UTF-16 code units, and returns how many code units it placed there; 0 or less means there is none.
// No terminating zero is needed, and a zero inside the count belongs to the string.
extern "C" {
typedef std::int32_t (*TGetResStr)(std::int32_t ResID, char16_t* Buffer, std::int32_t BufSize);
}

// The capacity, in UTF-16 code units, of the buffer handed to GetResStr.
inline constexpr int ResStrBufferSize = 4096;

// Keeps one language resource library open and fetches its strings by number. No cache: every request
// asks the library.
class TResourceManager : public TObject
{
public:
    TResourceManager();
    ~TResourceManager() override;
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // Makes Fn the open library (the same name reloads nothing) and looks up its GetResStr.
    void OpenResourceDll(const String& Fn);
    void CloseResourceDll();
    // The string with that number, or empty when no library, no export or no such string.
    String GetResourceStr(int ResID) const;

    const TLibraryManager& LibraryManager() const { return *FLibraryManager; }
    bool HasResStr() const { return FGetResStr != nullptr; }

private:
    std::unique_ptr<TLibraryManager> FLibraryManager;
    TGetResStr FGetResStr = nullptr;
};
