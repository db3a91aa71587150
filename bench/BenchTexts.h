#pragma once

// The plain texts the text benchmarks decrypt, written the same way wherever they are measured.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace BenchTexts {

constexpr int64_t MiB = 1024 * 1024;

// German words in UTF-8, lines of 20 to 100 bytes ending in LF, like a long note.
inline void WriteGermanText(const std::filesystem::path& Path, int64_t Size)
{
    static const char* const Words[] = {
        "und",   "der",    "nicht",     "Straße",   "Größe",  "über",    "für",          "Mädchen", "schön",
        "Bäume", "Grüße",  "können",    "müssen",   "Wetter", "heute",   "morgen",       "Abend",   "Fenster",
        "Tür",   "öffnen", "Schlüssel", "Häuser",   "Brücke", "Flüsse",  "Käse",         "Brot",    "wir",
        "haben", "gehen",  "sprechen",  "Frühling", "Sommer", "Herbst",  "Winter",       "Übung",   "Ärger",
        "zwölf", "fünf",   "Bahnhof",   "fahren",   "Glück",  "Zukunft", "Vergangenheit"};
    std::mt19937 Random(7);
    std::ofstream Out(Path, std::ios::binary);
    std::string Line;
    for (int64_t Done = 0; Done < Size;) {
        const size_t Target = 20 + Random() % 81;
        Line.clear();
        while (Line.size() < Target) {
            if (!Line.empty())
                Line += ' ';
            Line += Words[Random() % std::size(Words)];
        }
        Line += '\n';
        const int64_t Take = std::min<int64_t>(static_cast<int64_t>(Line.size()), Size - Done);
        Out.write(Line.data(), Take);
        Done += Take;
    }
}

// Nothing but line ends: the most lines a text of this size can hold.
inline void WriteLineEnds(const std::filesystem::path& Path, int64_t Size)
{
    std::ofstream Out(Path, std::ios::binary);
    const std::string Chunk(MiB, '\n');
    for (int64_t Done = 0; Done < Size; Done += MiB)
        Out.write(Chunk.data(), std::min<int64_t>(MiB, Size - Done));
}

// Plain ASCII lines of 84 bytes ending in CR LF: the fastest text to load.
inline void WriteAsciiLines(const std::filesystem::path& Path, int64_t Size)
{
    std::ofstream Out(Path, std::ios::binary);
    const std::string Line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor 0123\r\n";
    for (int64_t Done = 0; Done < Size; Done += static_cast<int64_t>(Line.size()))
        Out << Line;
}

} // namespace BenchTexts
