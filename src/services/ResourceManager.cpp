/*
 * Fetches numbered strings through a function pointer taken from the open library. FGetResStr is
 * the state the methods share: opening sets it, closing clears it, and fetching gives an empty
 * string while it is null.
 */
#include "services/ResourceManager.h"

#include <algorithm>
#include <array>

TResourceManager::TResourceManager() : FLibraryManager(std::make_unique<TLibraryManager>()) {}

TResourceManager::~TResourceManager() = default;

void TResourceManager::OpenResourceDll(const String& Fn)
{
    FLibraryManager->SetDllName(Fn);
    // Null beforehand, so a lookup that stores nothing leaves FGetResStr null instead of pointing
    // into the previous library.
    void* Address = nullptr;
    FLibraryManager->GetProcAddr(u"GetResStr", Address);
    FGetResStr = reinterpret_cast<TGetResStr>(Address);
}

void TResourceManager::CloseResourceDll()
{
    FLibraryManager->SetDllName(String());
    FGetResStr = nullptr;
}

String TResourceManager::GetResourceStr(int ResID) const
{
    if (FGetResStr == nullptr)
        return {};
    // Zero-filled so that a library that claims more than it wrote hands back zeros, not stack contents.
    std::array<char16_t, ResStrBufferSize> Buffer{};
    const std::int32_t Count = FGetResStr(ResID, Buffer.data(), ResStrBufferSize);
    if (Count <= 0)
        return {};
    // The count is capped at the buffer: a claimed 5000 gives 4096 units.
    return String(Buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(Count), Buffer.size()));
}
