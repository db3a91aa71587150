/*
 * Keeps typed option values in the registry, in the Options key below AppRegistryKey. The plain
 * overloads forward to the Ex overloads with HKEY_CURRENT_USER, while the Ex overloads let the
 * caller name the root. Each Ex overload hands a lambda to one of two shared templates, which open
 * the key and then let the lambda pick the stored type. Reads fall back to the caller's default,
 * and writes create the key on demand.
 */
#include "formmanager/FormManager.h"

#include <bit>

#include "util/LittleEndian.h"
#include "util/Unicode.h"

// Process-wide, not per manager: SetRegistryKey changes it and notifies the chain, and
// FinalizeFormManagerUnit clears it. While it is empty, language and placement are neither read
// nor written, but options still are.
String AppRegistryKey;

namespace {

// With an empty application key this is "\Options", the key Options directly under the root.
String OptionKeyPath()
{
    return AppRegistryKey + u"\\Options";
}

// Default when the option key or the value is missing; never creates the key.
template <typename T, typename TReader> T ReadOptionValue(HKEY Root, const String& Valuename, T Default, TReader Read)
{
    TRegistry Registry(KEY_READ);
    Registry.SetRootKey(Root);
    // The order matters: ValueExists looks in the key that OpenKey has just opened.
    if (!Registry.OpenKey(OptionKeyPath(), false) || !Registry.ValueExists(Valuename))
        return Default;
    // Default covers only a missing key or value. A value that exists but has the wrong type is
    // left to Read, and ReadExtended throws for it.
    return Read(Registry);
}

// Gives up silently when the option key cannot be created or the value cannot be stored.
template <typename TWriter> void WriteOptionValue(HKEY Root, TWriter Write)
{
    TRegistry Registry(KEY_WRITE);
    Registry.SetRootKey(Root);
    if (!Registry.OpenKey(OptionKeyPath(), true))
        return;
    Write(Registry);
    (void)Registry.CloseKey();
}

// An Extended is kept as the little-endian IEEE double it rounds to.
long double ReadExtended(const TRegistry& Registry, const String& Valuename)
{
    // Checked before loading, because the load below takes eight bytes from the buffer whatever
    // its size.
    if (Registry.GetDataType(Valuename) != TRegDataType::rdBinary || Registry.GetDataSize(Valuename) != 8)
        throw ERegistryException("Invalid data type for '" + StringToUtf8(Valuename) + "'");
    const std::vector<uint8_t> Bytes = Registry.ReadBinaryData(Valuename);
    const uint64_t Bits = LoadLittleEndian<uint64_t>(Bytes.data());
    return static_cast<long double>(std::bit_cast<double>(Bits));
}

void WriteExtended(TRegistry& Registry, const String& Valuename, long double Value)
{
    uint8_t Bytes[8];
    // The cast drops any precision beyond a double, so a long double may not come back bit for
    // bit. For example, 1.0 has the bits 0x3FF0000000000000 and is stored as 00 00 00 00 00 00 F0
    // 3F.
    StoreLittleEndian(Bytes, std::bit_cast<uint64_t>(static_cast<double>(Value)));
    Registry.WriteBinaryData(Valuename, Bytes, sizeof Bytes);
}

} // namespace

// The type of Default selects the overload. Pass text as a String, since a bare literal is a
// pointer and converts to bool first, and write a floating default with the L suffix, as in 0.5L.
bool TFormManager::ReadOption(const String& Valuename, bool Default)
{
    return ReadOptionEx(HKEY_CURRENT_USER, Valuename, Default);
}

bool TFormManager::ReadOptionEx(HKEY Key, const String& Valuename, bool Default)
{
    // Any nonzero integer reads as true, so a stored 2 does too, although WriteOptionEx stores
    // only 0 or 1.
    return ReadOptionValue(Key, Valuename, Default,
                           [&](const TRegistry& Registry) { return Registry.ReadInteger(Valuename) != 0; });
}

int32_t TFormManager::ReadOption(const String& Valuename, int32_t Default)
{
    return ReadOptionEx(HKEY_CURRENT_USER, Valuename, Default);
}

int32_t TFormManager::ReadOptionEx(HKEY Key, const String& Valuename, int32_t Default)
{
    return ReadOptionValue(Key, Valuename, Default,
                           [&](const TRegistry& Registry) { return Registry.ReadInteger(Valuename); });
}

long double TFormManager::ReadOption(const String& Valuename, long double Default)
{
    return ReadOptionEx(HKEY_CURRENT_USER, Valuename, Default);
}

long double TFormManager::ReadOptionEx(HKEY Key, const String& Valuename, long double Default)
{
    return ReadOptionValue(Key, Valuename, Default,
                           [&](const TRegistry& Registry) { return ReadExtended(Registry, Valuename); });
}

String TFormManager::ReadOption(const String& Valuename, const String& Default)
{
    return ReadOptionEx(HKEY_CURRENT_USER, Valuename, Default);
}

String TFormManager::ReadOptionEx(HKEY Key, const String& Valuename, const String& Default)
{
    return ReadOptionValue(Key, Valuename, Default,
                           [&](const TRegistry& Registry) { return Registry.ReadString(Valuename); });
}

void TFormManager::WriteOption(const String& Valuename, bool Value)
{
    WriteOptionEx(HKEY_CURRENT_USER, Valuename, Value);
}

void TFormManager::WriteOptionEx(HKEY Key, const String& Valuename, bool Value)
{
    WriteOptionValue(Key, [&](TRegistry& Registry) { Registry.WriteInteger(Valuename, Value ? 1 : 0); });
}

void TFormManager::WriteOption(const String& Valuename, int32_t Value)
{
    WriteOptionEx(HKEY_CURRENT_USER, Valuename, Value);
}

void TFormManager::WriteOptionEx(HKEY Key, const String& Valuename, int32_t Value)
{
    WriteOptionValue(Key, [&](TRegistry& Registry) { Registry.WriteInteger(Valuename, Value); });
}

void TFormManager::WriteOption(const String& Valuename, long double Value)
{
    WriteOptionEx(HKEY_CURRENT_USER, Valuename, Value);
}

void TFormManager::WriteOptionEx(HKEY Key, const String& Valuename, long double Value)
{
    WriteOptionValue(Key, [&](TRegistry& Registry) { WriteExtended(Registry, Valuename, Value); });
}

void TFormManager::WriteOption(const String& Valuename, const String& Value)
{
    WriteOptionEx(HKEY_CURRENT_USER, Valuename, Value);
}

void TFormManager::WriteOptionEx(HKEY Key, const String& Valuename, const String& Value)
{
    WriteOptionValue(Key, [&](TRegistry& Registry) { Registry.WriteString(Valuename, Value); });
}
