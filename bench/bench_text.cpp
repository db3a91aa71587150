// Loading 100 MiB of text into a line list, and streaming it as UTF-8 with LF, for each encoding.
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>

#include "cli/TextOutput.h"
#include "util/StringList.h"

namespace {

constexpr size_t MiB = 1024 * 1024;

std::string MakeText(int Kind)
{
    static const char* const Words[] = {"und", "der", "nicht", "Stra\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e", "\xC3\xBC" "ber", "f\xC3\xBCr", "Br\xC3\xBC" "cke", "Winter", "Abend"};
    static const char* const Ansi[] = {"und", "der", "nicht", "Stra\xDF" "e", "Gr\xF6\xDF" "e", "\xFC" "ber", "f\xFCr", "Br\xFC" "cke", "Winter", "Abend"};
    std::string Text;
    uint32_t Seed = 7;
    while (Text.size() < 100 * MiB) {
        const size_t Target = 20 + (Seed = Seed * 1103515245 + 12345) % 81;
        std::string Line;
        while (Line.size() < Target)
            Line += std::string(Line.empty() ? "" : " ") + (Kind == 2 ? Ansi : Words)[((Seed = Seed * 1103515245 + 12345) >> 16) % 10];
        Text += Line + (Kind == 1 ? "\r\n" : "\n");
    }
    if (Kind == 3) { // UTF-16 LE from ASCII-ish
        std::string Wide = "\xFF\xFE";
        for (const char C : Text) { Wide += C; Wide += '\0'; }
        return Wide;
    }
    return Text;
}

void Load(benchmark::State& State, int Kind)
{
    const std::string Text = MakeText(Kind);
    for (auto _ : State) {
        State.PauseTiming();
        TSecretBytes Memory(Text.size());
        std::memcpy(Memory.Data(), Text.data(), Text.size());
        State.ResumeTiming();
        TStringList Lines;
        Lines.TakeText(std::move(Memory), 0);
        benchmark::DoNotOptimize(Lines.Count());
    }
}

class TNullBuffer : public std::streambuf
{
protected:
    std::streamsize xsputn(const char*, std::streamsize Count) override { return Count; }
    int overflow(int Char) override { return Char; }
};

void Stream(benchmark::State& State, int Kind)
{
    const std::string Text = MakeText(Kind);
    const auto* Data = reinterpret_cast<const uint8_t*>(Text.data());
    for (auto _ : State) {
        TTextEncodingScan Scan;
        for (size_t At = 0; At < Text.size() && !Scan.Decided(); At += MiB)
            Scan.Add(std::span(Data + At, std::min(MiB, Text.size() - At)));
        TNullBuffer Null;
        std::ostream Out(&Null);
        TTextWriter Writer(Out, Scan.Result());
        for (size_t At = 0; At < Text.size(); At += MiB)
            Writer.Add(std::span(Data + At, std::min(MiB, Text.size() - At)));
        Writer.Finish();
    }
}

} // namespace

BENCHMARK_CAPTURE(Load, utf8_lf, 0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Load, utf8_crlf, 1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Load, ansi, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Load, utf16le, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Stream, utf8_lf, 0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Stream, utf8_crlf, 1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Stream, ansi, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Stream, utf16le, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
