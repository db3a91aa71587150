// The known-answer vectors of docs/container-format.md, read from the document itself: each container
// is written again byte for byte from its password, parameters and random values, and read back.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "TestHex.h"
#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"
#include "platform/files/MemoryStream.h"
#include "util/Unicode.h"

namespace {

// The random values a vector names, served in the order the writer draws them: the run's salt, the
// file's random value, the secret stream's header.
std::vector<uint8_t> Planned;
size_t PlannedNext = 0;

void PlannedBytes(void* Out, size_t Size)
{
    auto* Bytes = static_cast<uint8_t*>(Out);
    for (size_t I = 0; I < Size; ++I)
        Bytes[I] = PlannedNext < Planned.size() ? Planned[PlannedNext++] : 0;
}

uint32_t PlannedRandom()
{
    uint32_t Value = 0;
    PlannedBytes(&Value, sizeof Value);
    return Value;
}

const char* PlannedName()
{
    return "planned";
}

randombytes_implementation Planner = {PlannedName, PlannedRandom, nullptr, nullptr, PlannedBytes, nullptr};
// Before libsodium starts: the implementation can only be chosen then.
const bool PlannerInstalled = (randombytes_set_implementation(&Planner), true);

using TVector = std::map<std::string, std::string>;

std::string DocumentPath()
{
    return std::string(KELBRAXO_SOURCE_DIR) + "/docs/container-format.md";
}

// "name: value" lines inside ```vector blocks; a value goes on over lines that begin with spaces.
std::vector<TVector> ReadVectors()
{
    std::ifstream In(DocumentPath());
    std::vector<TVector> Vectors;
    std::string Line;
    std::string Last;
    bool Inside = false;
    while (std::getline(In, Line)) {
        if (Line.rfind("```", 0) == 0) {
            Inside = !Inside && Line == "```vector";
            if (Inside)
                Vectors.emplace_back();
            continue;
        }
        if (!Inside)
            continue;
        if (!Line.empty() && Line[0] == ' ' && !Last.empty()) {
            Vectors.back()[Last] += Line.substr(Line.find_first_not_of(' '));
            continue;
        }
        const auto Colon = Line.find(':');
        if (Colon == std::string::npos)
            continue;
        Last = Line.substr(0, Colon);
        const auto Value = Line.find_first_not_of(' ', Colon + 1);
        Vectors.back()[Last] = Value == std::string::npos ? "" : Line.substr(Value);
    }
    return Vectors;
}

std::string Bytes(const std::vector<uint8_t>& Data)
{
    return std::string(Data.begin(), Data.end());
}

// A plain text given by rule rather than in hex: N bytes, byte i being i mod 256.
std::string PlainOf(const TVector& Vector)
{
    if (auto Rule = Vector.find("plain rule"); Rule != Vector.end()) {
        std::string Text(std::stoul(Rule->second), '\0');
        for (size_t I = 0; I < Text.size(); ++I)
            Text[I] = static_cast<char>(I % 256);
        return Text;
    }
    return Bytes(FromHex(Vector.at("plain")));
}

String PasswordOf(const TVector& Vector)
{
    return Utf8ToString(Bytes(FromHex(Vector.at("password"))));
}

std::string Write(const TVector& Vector, const std::string& Plain)
{
    // libsodium draws a little for itself when it starts; that comes before the plan.
    EXPECT_TRUE(Format2Ready());
    Planned = FromHex(Vector.at("salt") + Vector.at("file random") + Vector.at("stream header"));
    PlannedNext = 0;
    const TFormat2Params Params{static_cast<uint32_t>(std::stoul(Vector.at("opslimit"))),
                                std::stoull(Vector.at("memlimit"))};
    TFormat2Keys Keys(PasswordOf(Vector), Params);
    TMemoryStream Source;
    Source.WriteBuffer(Plain.data(), static_cast<int64_t>(Plain.size()));
    Source.SetPosition(0);
    TMemoryStream Dest;
    int64_t Size = 0;
    EXPECT_EQ(EncryptToContainer2(Source, Keys, Dest, TProgressProc(), Size), fcNone);
    EXPECT_EQ(PlannedNext, Planned.size());
    return std::string(reinterpret_cast<const char*>(Dest.Memory()), static_cast<size_t>(Dest.GetSize()));
}

std::string Blake2b256(const std::string& Data)
{
    std::vector<uint8_t> Hash(32);
    crypto_generichash(Hash.data(), Hash.size(), reinterpret_cast<const unsigned char*>(Data.data()), Data.size(),
                       nullptr, 0);
    return ToHex(Hash);
}

// The hex of a vector's container as the document spells it: 64 digits a line.
void Print(const TVector& Vector, const std::string& Written)
{
    const std::string Hex = ToHex(Written);
    std::cout << Vector.at("vector") << "\ncontainer size: " << Written.size() << "\ncontainer:";
    for (size_t At = 0; At < Hex.size(); At += 64)
        std::cout << (At == 0 ? " " : "\n    ") << Hex.substr(At, 64);
    std::cout << "\ncontainer blake2b-256: " << Blake2b256(Written) << "\n";
}

TEST(Format2Vectors, TheDocumentsVectorsAreWrittenAndReadByteForByte)
{
    const std::vector<TVector> Vectors = ReadVectors();
    ASSERT_GE(Vectors.size(), 3u) << DocumentPath();
    for (const TVector& Vector : Vectors) {
        SCOPED_TRACE(Vector.at("vector"));
        const std::string Plain = PlainOf(Vector);
        const std::string Written = Write(Vector, Plain);
        if (std::getenv("KELBRAXO_PRINT_VECTORS")) {
            Print(Vector, Written);
            continue;
        }
        EXPECT_EQ(std::to_string(Written.size()), Vector.at("container size"));
        if (auto Hex = Vector.find("container"); Hex != Vector.end())
            EXPECT_EQ(ToHex(Written), Hex->second);
        else
            EXPECT_EQ(Blake2b256(Written), Vector.at("container blake2b-256"));

        // Read back from the document's own bytes where it has them, with the password as typed.
        const std::string Stored = Vector.count("container") ? Bytes(FromHex(Vector.at("container"))) : Written;
        TMemoryStream Source;
        Source.WriteBuffer(Stored.data(), static_cast<int64_t>(Stored.size()));
        Source.SetPosition(0);
        TFormat2Keys Reader(PasswordOf(Vector));
        std::string Back;
        int64_t Size = 0;
        EXPECT_EQ(DecryptFromContainer2(
                      Source, Reader,
                      [&](const uint8_t* Data, size_t Count) {
                          Back.append(reinterpret_cast<const char*>(Data), Count);
                          return true;
                      },
                      TProgressProc(), Size),
                  fcNone);
        EXPECT_EQ(Back, Plain);
    }
}

// The document spells the file keys out in plain BLAKE2b terms, so that a reader needs no libsodium.
TEST(Format2Vectors, FileKeysAreTheDocumentedBlake2b)
{
    uint8_t PasswordKey[32];
    uint8_t FileRandom[32];
    for (uint8_t I = 0; I < 32; ++I) {
        PasswordKey[I] = I;
        FileRandom[I] = static_cast<uint8_t>(0x80 + I);
    }
    const TFormat2FileKeys Keys(PasswordKey, FileRandom);
    uint8_t FileKey[32];
    crypto_generichash(FileKey, 32, FileRandom, 32, PasswordKey, 32);
    for (const auto& [Id, Key] : {std::pair{1, Keys.Stream}, std::pair{2, Keys.Check}}) {
        uint8_t Salt[16] = {static_cast<uint8_t>(Id)};
        uint8_t Personal[16] = {'V', 'Y', 'K', '2', 'f', 'i', 'l', 'e'};
        uint8_t Expected[32];
        crypto_generichash_blake2b_salt_personal(Expected, 32, nullptr, 0, FileKey, 32, Salt, Personal);
        EXPECT_EQ(ToHex(Key), ToHex(Expected)) << Id;
    }
}

} // namespace
