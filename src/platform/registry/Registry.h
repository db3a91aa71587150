#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "util/String.h"

// A small registry: two roots, each kept as a hive file in the .reg text format
// ($XDG_CONFIG_HOME/kelbraxo/registry.reg for the user, the first $XDG_CONFIG_DIRS entry for the machine).

enum class HKEY : uint32_t {};
inline constexpr HKEY HKEY_CURRENT_USER{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002u};

// Access rights, with the values Windows gives them.
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;

// Value types as stored in the hive (numbers as Windows' REG_ constants).
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Raised when a value is read as a type it does not have (or is missing), or written without write access.
class ERegistryException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class THiveSession;
struct TRegValue;

// One accessor: opens one key at a time, reads from the hive as it was when the key was opened, and
// writes its changes back when the key is closed (at the latest when the accessor is destroyed).
// A write merges into the hive as it is on disk at that moment, under an exclusive lock, so
// concurrent writers never lose each other's values.
class TRegistry
{
public:
    explicit TRegistry(uint32_t Access = KEY_READ | KEY_WRITE);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY Root);

    // Path: backslash-separated, case-insensitive; a leading backslash or no open key means "from the root".
    // With CanCreate the key and any missing parents are created; false when that is not allowed or fails.
    [[nodiscard]] bool OpenKey(const String& Path, bool CanCreate);
    bool KeyExists(const String& Path);
    // Path of the open key as created (without root); empty at the root.
    String CurrentPath() const;

    bool ValueExists(const String& Name) const;
    TRegDataType GetDataType(const String& Name) const;
    // Size in bytes of the stored data, -1 when the value is missing.
    int64_t GetDataSize(const String& Name) const;

    int32_t ReadInteger(const String& Name) const;
    // Accepts REG_SZ and REG_EXPAND_SZ; the latter is returned unexpanded.
    String ReadString(const String& Name) const;
    std::vector<uint8_t> ReadBinaryData(const String& Name) const;

    void WriteInteger(const String& Name, int32_t Value);
    void WriteString(const String& Name, const String& Value);
    void WriteExpandString(const String& Name, const String& Value);
    void WriteBinaryData(const String& Name, const void* Buffer, size_t Size);

    // Writes pending changes and closes the key. False when they could not be stored (the hive file could
    // not be written, or its folder not synced); they are dropped then. Opening another key or root, or
    // destroying the object, closes the key too and gives up such writes silently.
    bool CloseKey();

private:
    const TRegValue* FindValue(const String& Name) const;
    void Write(const String& Name, uint32_t Type, std::vector<uint8_t> Data);

    uint32_t FAccess;
    HKEY FRootKey = HKEY_CURRENT_USER;
    bool FKeyOpen = false;
    String FCurrentPath;
    std::unique_ptr<THiveSession> FSession;
};
