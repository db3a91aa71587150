// Engine benchmarks. KELBRAXO_BENCH_FILE names a plain file to encrypt (default: a 256 MiB file made
// in a temporary folder); KELBRAXO_BENCH_DIR is where the work files go.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchTexts.h"
#include "crypto/Aes.h"
#include "crypto/Container.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"
#include "platform/keystate/KeyState.h"
#include "util/Stream.h"
#include "util/StringList.h"

namespace fs = std::filesystem;

namespace {

using BenchTexts::MiB;

fs::path WorkFolder()
{
    static const fs::path Folder = [] {
        const char* Dir = std::getenv("KELBRAXO_BENCH_DIR");
        fs::path Path =
            Dir ? fs::path(Dir) : fs::temp_directory_path() / ("kelbraxo-bench-" + std::to_string(getpid()));
        fs::create_directories(Path);
        return Path;
    }();
    return Folder;
}

void WriteRandomFile(const fs::path& Path, int64_t Size)
{
    std::mt19937_64 Random(42);
    std::ofstream Out(Path, std::ios::binary);
    std::vector<uint64_t> Chunk(MiB / 8);
    for (int64_t Done = 0; Done < Size; Done += MiB) {
        for (auto& Word : Chunk)
            Word = Random();
        Out.write(reinterpret_cast<const char*>(Chunk.data()), std::min<int64_t>(MiB, Size - Done));
    }
}

fs::path PlainFile()
{
    static const fs::path Path = [] {
        if (const char* Given = std::getenv("KELBRAXO_BENCH_FILE"))
            return fs::path(Given);
        const fs::path Made = WorkFolder() / "plain-256.bin";
        WriteRandomFile(Made, 256 * MiB);
        return Made;
    }();
    return Path;
}

// The desktop program's key-state source answers from a cache; a plain lambda stands in for it.
struct TKeySourceInstalled
{
    TKeySourceInstalled()
    {
        SetKeyStateSource([](int) { return false; });
    }
};

void BlockCipher(benchmark::State& State, bool Encrypt, bool Hardware)
{
    if (Hardware && !AesHardwareAvailable()) {
        State.SkipWithError("no AES instructions");
        return;
    }
    const TAesKey128 Key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TAesKeySchedule Schedule;
    if (Encrypt)
        AesExpandEncryptKey(Key, Schedule);
    else
        AesExpandDecryptKey(Key, Schedule);
    const auto Block = Encrypt ? (Hardware ? &AesHardwareEncryptBlock : &AesEncryptBlock)
                               : (Hardware ? &AesHardwareDecryptBlock : &AesDecryptBlock);
    TAesBlock Data{};
    constexpr int BlocksPerRound = 4096;
    for (auto _ : State) {
        for (int I = 0; I < BlocksPerRound; ++I)
            Block(Data, Schedule, Data); // chained, so nothing overlaps
        benchmark::DoNotOptimize(Data);
    }
    State.SetBytesProcessed(State.iterations() * BlocksPerRound * 16);
}

// Replacing an existing container also pays for freeing the old one, as replacing any file does, so
// the timed runs either start without a container or replace one of the same size.
void EncryptFile(benchmark::State& State, bool Hardware, bool Replacing)
{
    static TKeySourceInstalled KeySource;
    AesAllowHardware(Hardware);
    const fs::path Source = PlainFile();
    const fs::path Target = WorkFolder() / "bench-out.vyk";
    int64_t Reports = 0;
    int64_t Plain = 0;
    for (auto _ : State) {
        State.PauseTiming();
        fs::remove(Target);
        if (Replacing)
            fs::copy_file(Source, Target);
        ::sync();
        State.ResumeTiming();
        Plain = EncryptFileToContainer(StringFromPath(Source), StringFromPath(Target), u"benchmark password",
                                       [&](TStream& Read) {
                                           Reports += Read.GetPosition() <= Read.GetSize();
                                           return true;
                                       });
        if (Plain <= 0)
            State.SkipWithError("encryption failed");
    }
    AesAllowHardware(true);
    State.SetBytesProcessed(State.iterations() * Plain);
    State.counters["reports"] = benchmark::Counter(static_cast<double>(Reports) / State.iterations());
    fs::remove(Target);
}

// The block loop between two memory streams as the window calls it (progress callback, Escape asked
// after every block), against the cipher alone: the difference is the loop's cost per block.
void EncryptStreamInMemory(benchmark::State& State, bool Hardware)
{
    static TKeySourceInstalled KeySource;
    AesAllowHardware(Hardware);
    constexpr int64_t Size = 16 * MiB;
    TMemoryStream Source;
    Source.SetSize(Size);
    TMemoryStream Dest;
    Dest.SetCapacity(Size);
    const TAesKey128 Key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    int64_t Reports = 0;
    for (auto _ : State) {
        Dest.SetPosition(0);
        if (!AesEncryptStream(Source, Key, Dest, 0, [&](TStream& Read) {
                Reports += Read.GetPosition() <= Read.GetSize();
                return true;
            }))
            State.SkipWithError("encryption failed");
    }
    AesAllowHardware(true);
    State.SetBytesProcessed(State.iterations() * Size);
    State.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(State.iterations() * Size / 16),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(Reports);
}

int64_t StatusValueKiB(const char* Name)
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.rfind(Name, 0) == 0)
            return std::atoll(Line.c_str() + std::strlen(Name));
    }
    return -1;
}

// Resets the process's peak resident size to what it holds now.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A container of PlainSize bytes of German text, or of nothing but line ends, made once.
fs::path TextContainer(bool LineEndsOnly, int64_t PlainSize)
{
    const std::string Name = (LineEndsOnly ? "line-ends-" : "text-") + std::to_string(PlainSize / MiB);
    const fs::path Text = WorkFolder() / (Name + ".txt");
    const fs::path Container = WorkFolder() / (Name + ".vyk");
    if (!fs::exists(Container)) {
        if (LineEndsOnly)
            BenchTexts::WriteLineEnds(Text, PlainSize);
        else
            BenchTexts::WriteGermanText(Text, PlainSize);
        if (EncryptFileToContainer(StringFromPath(Text), StringFromPath(Container), u"pw", nullptr) != PlainSize)
            return {};
        fs::remove(Text);
    }
    return Container;
}

// DecryptContainerToLines: time and the peak memory it takes above what the process held before.
void DecryptToLines(benchmark::State& State, bool LineEndsOnly, int64_t PlainSize)
{
    static TKeySourceInstalled KeySource;
    const fs::path Container = TextContainer(LineEndsOnly, PlainSize);
    if (Container.empty()) {
        State.SkipWithError("could not make the container");
        return;
    }
    double PeakAboveStart = 0;
    int Lines = 0;
    for (auto _ : State) {
        ResetPeakMemory();
        const int64_t Start = StatusValueKiB("VmRSS:");
        {
            TStringList Loaded;
            if (DecryptContainerToLines(StringFromPath(Container), u"pw", Loaded, nullptr) != PlainSize)
                State.SkipWithError("decryption failed");
            Lines = Loaded.Count();
        }
        PeakAboveStart = std::max(PeakAboveStart, double(StatusValueKiB("VmHWM:") - Start) * 1024);
    }
    State.SetBytesProcessed(State.iterations() * PlainSize);
    State.counters["lines"] = Lines;
    State.counters["peak_MiB"] = PeakAboveStart / MiB;
    State.counters["peak_x_plain"] = PeakAboveStart / PlainSize;
}

// The same container's body through the engine's stream transform alone, from the file into memory:
// what DecryptToLines costs without the text.
void DecryptBodyAlone(benchmark::State& State, int64_t PlainSize)
{
    static TKeySourceInstalled KeySource;
    const fs::path Container = TextContainer(false, PlainSize);
    if (Container.empty()) {
        State.SkipWithError("could not make the container");
        return;
    }
    const TAesKey128 Key = {'p', 'w'};
    for (auto _ : State) {
        TFileStream Source(Container, fmOpenRead);
        Source.SetPosition(15);
        TMemoryStream Plain;
        Plain.SetCapacity(Source.GetSize() - 15);
        if (!AesDecryptStream(Source, Key, Plain, Source.GetSize() - 15, nullptr))
            State.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(Plain.Memory());
    }
    State.SetBytesProcessed(State.iterations() * PlainSize);
}

} // namespace

BENCHMARK_CAPTURE(BlockCipher, table_encrypt, true, false);
BENCHMARK_CAPTURE(BlockCipher, table_decrypt, false, false);
BENCHMARK_CAPTURE(BlockCipher, hardware_encrypt, true, true);
BENCHMARK_CAPTURE(BlockCipher, hardware_decrypt, false, true);
BENCHMARK_CAPTURE(EncryptStreamInMemory, hardware, true);
BENCHMARK_CAPTURE(EncryptStreamInMemory, table, false);
// One encryption per repetition; the script takes the best of its repetitions, as it does for openssl.
BENCHMARK_CAPTURE(EncryptFile, hardware, true, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(EncryptFile, table, false, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(EncryptFile, hardware_replacing, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(DecryptBodyAlone, text_100MiB, 100 * MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_CAPTURE(DecryptToLines, text_100MiB, false, 100 * MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_CAPTURE(DecryptToLines, line_ends_64MiB, true, 64 * MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(2);

BENCHMARK_MAIN();
