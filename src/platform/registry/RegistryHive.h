#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/String.h"

// In-memory contents of one registry root (its file form is in RegistryText.h).

struct TRegValue
{
    String Name; // empty: the key's default value
    uint32_t Type = 0;
    std::vector<uint8_t> Data;
};

struct TRegKey
{
    String Name;       // this key's own name as created; empty for the root
    size_t Parent = 0; // index of the parent key in the hive; the root is its own parent
    size_t Depth = 0;  // 0 for the root
    size_t Children = 0;
    std::vector<TRegValue> Values;
    std::map<String, size_t> ValueIndex; // folded value name to its place in Values
};

// The limits of the system being modelled; a hive beyond them does not parse.
inline constexpr size_t MaxKeyNameLength = 255;
inline constexpr size_t MaxKeyDepth = 512;

// C0 controls and DEL: no key name holds them, and quoted text writes them as escapes.
bool IsRegControl(char16_t C);
// Text without control characters or unpaired surrogates: what every key name is, and what a string
// must be to be written in its plain quoted form.
bool IsPlainRegText(std::u16string_view Text);

// Keys form a tree indexed by parent and folded name, so that finding, creating and parsing a path
// costs time in proportion to its length, however deep it is.
class THive
{
public:
    THive();

    // Drops empty segments, so "\Options", "Options\" and "Options" name the same key.
    static String NormalizePath(const String& Path);

    const TRegKey* FindKey(const String& Path) const;
    TRegKey* FindKey(const String& Path);
    // Creates the key and any missing parents; existing parts keep the case they were created with.
    // nullptr when a segment is not plain text (IsPlainRegText) or is longer than MaxKeyNameLength, or
    // when the path has more than MaxKeyDepth levels.
    TRegKey* CreateKey(const String& Path);
    // The key's path as created, without the root; empty for the root itself.
    String KeyPath(const TRegKey& Key) const;

    static const TRegValue* FindValue(const TRegKey& Key, const String& Name);
    static void SetValue(TRegKey& Key, const String& Name, uint32_t Type, std::vector<uint8_t> Data);

    const std::deque<TRegKey>& Keys() const { return FKeys; }

private:
    // The key below Parent whose folded name is Folded, or nullopt.
    std::optional<size_t> FindChild(size_t Parent, const String& Folded) const;

    std::deque<TRegKey> FKeys; // stable addresses; the root first, then every key after its parent
    std::map<std::pair<size_t, String>, size_t> FIndex; // (parent, folded name) to the key
};

// UTF-16 text as little-endian bytes, with or without the terminating NUL of a REG_SZ.
std::vector<uint8_t> StringToRegBytes(const String& Text, bool Terminate);
// REG_SZ bytes back to text: one trailing NUL is dropped, an odd last byte ignored.
String RegBytesToString(const std::vector<uint8_t>& Data);
