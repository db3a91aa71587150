// Loading 100 MiB of text into a line list, and streaming it out as UTF-8 with LF as the command line
// does, in each encoding: German words in lines of 20 to 100 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ostream>
#include <string>

#include "cli/TextOutput.h"
#include "util/ByteOrderMarks.h"
#include "util/StringList.h"

namespace {

constexpr size_t MiB = 1024 * 1024;

enum TKind { tkUtf8Lf, tkUtf8CrLf, tkAnsi, tkUtf16LE };

std::string MakeText(TKind Kind)
{
    // Octal escapes, which end after three digits, so that a letter may follow them.
    static const char* const Utf8Words[] = {
        "und",         "der",        "nicht",         "Stra\303\237e", "Gr\303\266\303\237e",
        "\303\274ber", "f\303\274r", "Br\303\274cke", "Winter",        "Abend"};
    static const char* const AnsiWords[] = {"und",     "der",    "nicht",     "Stra\337e", "Gr\366\337e",
                                            "\374ber", "f\374r", "Br\374cke", "Winter",    "Abend"};
    const char* const* Words = Kind == tkAnsi ? AnsiWords : Utf8Words;
    std::string Text;
    uint32_t Seed = 7;
    const auto Next = [&Seed] { return (Seed = Seed * 1103515245 + 12345) >> 16; };
    while (Text.size() < 100 * MiB) {
        const size_t Target = 20 + Next() % 81;
        const size_t Start = Text.size();
        while (Text.size() - Start < Target) {
            if (Text.size() > Start)
                Text += ' ';
            Text += Words[Next() % 10];
        }
        Text += Kind == tkUtf8CrLf ? "\r\n" : "\n";
    }
    if (Kind != tkUtf16LE)
        return Text;
    std::string Wide(Utf16LEMark);
    for (const char Byte : Text) {
        Wide += Byte; // the words are ASCII but for their umlauts, which stay as bytes: any units do
        Wide += '\0';
    }
    return Wide;
}

void Load(benchmark::State& State, TKind Kind)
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

void Stream(benchmark::State& State, TKind Kind)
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

BENCHMARK_CAPTURE(Load, utf8_lf, tkUtf8Lf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Load, utf8_crlf, tkUtf8CrLf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Load, ansi, tkAnsi)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Load, utf16le, tkUtf16LE)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Stream, utf8_lf, tkUtf8Lf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Stream, utf8_crlf, tkUtf8CrLf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Stream, ansi, tkAnsi)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Stream, utf16le, tkUtf16LE)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
