/*
 * Gives typed access to the values of one open key and holds writes back until that key is closed.
 * TRegistry resolves paths, checks access rights and converts data, while a THiveSession holds the
 * hive being read and the queue of writes. OpenKey closes the former key, starts a new session and
 * loads the file; reads and writes then go through that session. CloseKey replays the queue on the
 * file's current content, so other accessors cannot see a write before then, and its result tells
 * whether the writes were stored.
 */
#include "platform/registry/Registry.h"

#include <filesystem>

#include "platform/registry/RegistryFile.h"
#include "platform/registry/RegistryHive.h"
#include "util/LittleEndian.h"
#include "util/Unicode.h"

namespace {

// Carries the full key path, so the write can be replayed on a hive loaded later, when the key it
// was made through may be gone.
struct TPendingWrite
{
    String KeyPath;
    TRegValue Value;
};

[[noreturn]] void RaiseInvalidType(const String& Name)
{
    throw ERegistryException("Invalid data type for '" + StringToUtf8(Name) + "'");
}

} // namespace

// The hive as this accessor sees it, and the writes it has yet to store. It shares the process's parsed
// copy of the file until its first write.
class THiveSession
{
public:
    explicit THiveSession(HKEY Root) : FPath(HiveFilePath(Root)), FRootName(HiveRootName(Root)) {}

    // Leaves FPending alone while dropping the copy that shows those writes, so it belongs on a
    // session that has none queued; TRegistry calls it on new sessions.
    void Reload()
    {
        FHive = LoadHiveFile(FPath, FRootName);
        FOwn.reset();
    }
    const THive& Hive() const { return *FHive; }

    // Creates the key in the file unless it is there already.
    bool CreateKey(const String& KeyPath)
    {
        Reload();
        if (FHive->FindKey(KeyPath))
            return true;
        return UpdateHiveFile(
            FPath, FRootName, [&](THive& Hive) { return Hive.CreateKey(KeyPath) != nullptr; }, &FHive);
    }

    void AddWrite(const String& KeyPath, TRegValue Value)
    {
        // The session's copy changes at once, so reads through this accessor see the value before
        // it is stored. Queueing comes last because it moves Value away.
        if (TRegKey* Key = Writable().CreateKey(KeyPath))
            THive::SetValue(*Key, Value.Name, Value.Type, Value.Data);
        FPending.push_back(TPendingWrite{KeyPath, std::move(Value)});
    }

    bool HasPending() const { return !FPending.empty(); }

    // Merges only this session's writes into the file as it is now; false when they did not reach it.
    // The writes are dropped either way: a later flush must not bring back what the caller gave up on.
    bool Flush()
    {
        if (FPending.empty())
            return true;
        const auto Apply = [this](THive& Hive) {
            // Replayed in the order they were made, so the last write to a name wins. A key that
            // cannot be created ends the replay with false.
            for (const auto& Write : FPending) {
                TRegKey* Key = Hive.CreateKey(Write.KeyPath);
                if (!Key)
                    return false;
                THive::SetValue(*Key, Write.Value.Name, Write.Value.Type, Write.Value.Data);
            }
            return true;
        };
        const bool Stored = UpdateHiveFile(FPath, FRootName, Apply, &FHive);
        // Without this, a later write could change a copy that FHive no longer points to, and
        // reads would miss it.
        FOwn.reset();
        FPending.clear();
        return Stored;
    }

private:
    THive& Writable()
    {
        // The hive may be shared with other accessors, so the first write copies it. FHive then
        // points to the same copy, which keeps reads and writes together.
        if (!FOwn) {
            FOwn = std::make_shared<THive>(*FHive);
            FHive = FOwn;
        }
        return *FOwn;
    }

    std::filesystem::path FPath;
    std::string_view FRootName;
    std::shared_ptr<const THive> FHive = std::make_shared<const THive>();
    std::shared_ptr<THive> FOwn; // this session's copy once it has written
    std::vector<TPendingWrite> FPending;
};

namespace {

// Joins Path to the open key unless it starts at the root.
String ResolvePath(const String& Current, bool KeyOpen, const String& Path)
{
    // With A\B open, C becomes A\B\C, while \C is taken from the root.
    if (!KeyOpen || (!Path.empty() && Path.front() == u'\\') || Current.empty())
        return THive::NormalizePath(Path);
    return THive::NormalizePath(Current + u'\\' + Path);
}

} // namespace

TRegistry::TRegistry(uint32_t Access) : FAccess(Access) {}

TRegistry::~TRegistry()
{
    try {
        CloseKey();
    } catch (...) {
        // Writes give up silently; nothing may leave a destructor.
    }
}

void TRegistry::SetRootKey(HKEY Root)
{
    if (Root == FRootKey)
        return;
    // Writes still queued belong to the old root's file, so they are flushed before the root
    // changes.
    CloseKey();
    FSession.reset();
    FRootKey = Root;
}

bool TRegistry::OpenKey(const String& Path, bool CanCreate)
{
    // Resolved before CloseKey, which clears the current path that a relative Path builds on. The
    // former key ends up closed even when this call fails.
    const String Full = ResolvePath(CurrentPath(), FKeyOpen, Path);
    CloseKey();
    FSession = std::make_unique<THiveSession>(FRootKey);
    if (CanCreate) {
        // The right to create is asked for before the file is looked at, so without it CanCreate
        // fails even for a key that exists.
        if ((FAccess & KEY_CREATE_SUB_KEY) == 0 || !FSession->CreateKey(Full))
            return false;
    } else {
        FSession->Reload();
    }
    const TRegKey* Key = FSession->Hive().FindKey(Full);
    if (!Key)
        return false;
    FCurrentPath = FSession->Hive().KeyPath(*Key);
    FKeyOpen = true;
    return true;
}

bool TRegistry::KeyExists(const String& Path)
{
    const String Full = ResolvePath(CurrentPath(), FKeyOpen, Path);
    // Queued writes may have created the key in this session's copy but not yet in the file. With
    // none queued, a fresh look also finds what others have stored since.
    if (FSession && FSession->HasPending())
        return FSession->Hive().FindKey(Full) != nullptr;
    THiveSession Fresh(FRootKey);
    Fresh.Reload();
    return Fresh.Hive().FindKey(Full) != nullptr;
}

String TRegistry::CurrentPath() const
{
    return FKeyOpen ? FCurrentPath : String();
}

// The result points into the session's hive, so it must not be kept across a write, OpenKey or
// CloseKey.
const TRegValue* TRegistry::FindValue(const String& Name) const
{
    if (!FSession)
        return nullptr;
    const TRegKey* Key = FSession->Hive().FindKey(CurrentPath());
    return Key ? THive::FindValue(*Key, Name) : nullptr;
}

bool TRegistry::ValueExists(const String& Name) const
{
    return FindValue(Name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const String& Name) const
{
    const TRegValue* Value = FindValue(Name);
    if (!Value)
        return TRegDataType::rdUnknown;
    switch (Value->Type) {
    case REG_SZ:
        return TRegDataType::rdString;
    case REG_EXPAND_SZ:
        return TRegDataType::rdExpandString;
    case REG_DWORD:
        return TRegDataType::rdInteger;
    case REG_BINARY:
        return TRegDataType::rdBinary;
    default:
        return TRegDataType::rdUnknown;
    }
}

int64_t TRegistry::GetDataSize(const String& Name) const
{
    const TRegValue* Value = FindValue(Name);
    // -1 tells a missing value from one that is there but empty, which gives 0.
    return Value ? static_cast<int64_t>(Value->Data.size()) : -1;
}

int32_t TRegistry::ReadInteger(const String& Name) const
{
    // A missing value, another type and a wrong length all raise the same error, so callers
    // wanting a default have to check first.
    const TRegValue* Value = FindValue(Name);
    if (!Value || Value->Type != REG_DWORD || Value->Data.size() != 4)
        RaiseInvalidType(Name);
    return static_cast<int32_t>(LoadLittleEndian<uint32_t>(Value->Data.data()));
}

String TRegistry::ReadString(const String& Name) const
{
    const TRegValue* Value = FindValue(Name);
    if (!Value || (Value->Type != REG_SZ && Value->Type != REG_EXPAND_SZ))
        RaiseInvalidType(Name);
    return RegBytesToString(Value->Data);
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const String& Name) const
{
    const TRegValue* Value = FindValue(Name);
    if (!Value || Value->Type != REG_BINARY)
        RaiseInvalidType(Name);
    return Value->Data;
}

void TRegistry::Write(const String& Name, uint32_t Type, std::vector<uint8_t> Data)
{
    if ((FAccess & KEY_SET_VALUE) == 0)
        throw ERegistryException("Key opened without write access");
    // A write without a prior OpenKey gets its own session, and its key path is empty.
    if (!FSession) {
        FSession = std::make_unique<THiveSession>(FRootKey);
        FSession->Reload();
    }
    FSession->AddWrite(CurrentPath(), TRegValue{Name, Type, std::move(Data)});
}

void TRegistry::WriteInteger(const String& Name, int32_t Value)
{
    std::vector<uint8_t> Data;
    // Stored as the unsigned bit pattern, low byte first: -2 becomes FE FF FF FF, and ReadInteger
    // casts it back to -2.
    AppendLittleEndian(Data, static_cast<uint32_t>(Value));
    Write(Name, REG_DWORD, std::move(Data));
}

void TRegistry::WriteString(const String& Name, const String& Value)
{
    Write(Name, REG_SZ, StringToRegBytes(Value, true));
}

void TRegistry::WriteExpandString(const String& Name, const String& Value)
{
    Write(Name, REG_EXPAND_SZ, StringToRegBytes(Value, true));
}

void TRegistry::WriteBinaryData(const String& Name, const void* Buffer, size_t Size)
{
    const auto* Bytes = static_cast<const uint8_t*>(Buffer);
    Write(Name, REG_BINARY, std::vector<uint8_t>(Bytes, Bytes + Size));
}

bool TRegistry::CloseKey()
{
    // Flush has to come before the reset, which destroys the queue. With no session there is
    // nothing to store, and that counts as success.
    const bool Stored = !FSession || FSession->Flush();
    FSession.reset();
    FKeyOpen = false;
    FCurrentPath.clear();
    return Stored;
}
