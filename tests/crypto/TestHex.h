/*
 * Turns hex text into bytes and back for test tables; ToHex writes lower case, so expected strings
 * must too.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte strings written as hex in test tables.
inline std::vector<uint8_t> FromHex(std::string_view Hex)
{
    std::vector<uint8_t> Bytes;
    // Takes whole pairs only: a last odd digit is dropped.
    for (size_t I = 0; I + 1 < Hex.size(); I += 2)
        Bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(Hex.substr(I, 2)), nullptr, 16)));
    return Bytes;
}

template <typename TBytes> std::string ToHex(const TBytes& Bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Hex;
    for (const auto Byte : Bytes) {
        // The cast keeps a negative char from giving a negative index.
        Hex += Digits[static_cast<uint8_t>(Byte) >> 4];
        Hex += Digits[static_cast<uint8_t>(Byte) & 15];
    }
    return Hex;
}

template <typename TArray> TArray ArrayFromHex(std::string_view Hex)
{
    TArray Result{};
    const std::vector<uint8_t> Bytes = FromHex(Hex);
    // Short hex leaves zeros at the end; long hex is cut.
    for (size_t I = 0; I < Result.size() && I < Bytes.size(); ++I)
        Result[I] = Bytes[I];
    return Result;
}
