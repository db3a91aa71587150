#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/String.h"

// In-memory contents of one registry root, and its .reg text form.

struct TRegValue
{
    String Name; // empty: the key's default value
    uint32_t Type = 0;
    std::vector<uint8_t> Data;
};

struct TRegKey
{
    String Path; // as created, without the root; empty for the root itself
    std::vector<TRegValue> Values;
};

class THive
{
public:
    THive();

    // Drops empty segments, so "\Options", "Options\" and "Options" name the same key.
    static String NormalizePath(const String& Path);
    // Case-insensitive form used for comparing key paths and value names.
    static String Fold(const String& Text);

    const TRegKey* FindKey(const String& Path) const;
    TRegKey* FindKey(const String& Path);
    // Creates the key and any missing parents; existing parts keep the case they were created with.
    // nullptr when a segment holds a control character or an unpaired surrogate.
    TRegKey* CreateKey(const String& Path);

    static const TRegValue* FindValue(const TRegKey& Key, const String& Name);
    static void SetValue(TRegKey& Key, const String& Name, uint32_t Type, std::vector<uint8_t> Data);

    const std::deque<TRegKey>& Keys() const { return FKeys; }

    // RootName is the section prefix, e.g. "HKEY_CURRENT_USER".
    std::string Serialize(std::string_view RootName) const;
    // Empty or blank text is an empty hive; anything malformed gives nullopt.
    static std::optional<THive> Parse(std::string_view Text, std::string_view RootName);

private:
    std::deque<TRegKey> FKeys; // stable addresses; the root first, then every key after its parent
    std::map<String, size_t> FIndex;
};

// UTF-16 text as little-endian bytes, with or without the terminating NUL of a REG_SZ.
std::vector<uint8_t> StringToRegBytes(const String& Text, bool Terminate);
// REG_SZ bytes back to text: one trailing NUL is dropped, an odd last byte ignored.
String RegBytesToString(const std::vector<uint8_t>& Data);

// UTF-16 to UTF-8 for messages; unpaired surrogates become U+FFFD.
std::string RegStringToUtf8(const String& Text);
