#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/String.h"

// Little-endian integers and UTF-16 text in byte buffers, as containers, hive values, form files and the
// peer messages store them, whatever the machine's own order. TByte is char or uint8_t.

template <std::unsigned_integral TInt, typename TByte> constexpr TInt LoadLittleEndian(const TByte* Bytes)
{
    TInt Value = 0;
    for (size_t I = sizeof(TInt); I > 0; --I)
        Value = static_cast<TInt>((Value << 8) | static_cast<uint8_t>(Bytes[I - 1]));
    return Value;
}

template <std::unsigned_integral TInt, typename TByte> constexpr void StoreLittleEndian(TByte* Bytes, TInt Value)
{
    for (size_t I = 0; I < sizeof(TInt); ++I)
        Bytes[I] = static_cast<TByte>(static_cast<uint8_t>(Value >> (8 * I)));
}

// Appends to a byte container such as std::vector<uint8_t> or std::string.
template <std::unsigned_integral TInt, typename TBytes> void AppendLittleEndian(TBytes& Out, TInt Value)
{
    using TByte = typename TBytes::value_type;
    for (size_t I = 0; I < sizeof(TInt); ++I)
        Out.push_back(static_cast<TByte>(static_cast<uint8_t>(Value >> (8 * I))));
}

// Units UTF-16 code units read from 2 * Units bytes.
template <typename TByte> String LoadUtf16LittleEndian(const TByte* Bytes, size_t Units)
{
    String Text(Units, u'\0');
    for (size_t I = 0; I < Units; ++I)
        Text[I] = static_cast<char16_t>(LoadLittleEndian<uint16_t>(Bytes + 2 * I));
    return Text;
}

template <typename TBytes> void AppendUtf16LittleEndian(TBytes& Out, std::u16string_view Text)
{
    for (const char16_t Unit : Text)
        AppendLittleEndian<uint16_t>(Out, Unit);
}
