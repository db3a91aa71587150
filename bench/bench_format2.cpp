// The second container format: key derivation at the defaults (time and memory), file encryption and
// decryption with the derivation excluded, and a batch of 300 small texts with its one derivation.
// KELBRAXO_BENCH_FILE names the plain file (default: 1 GiB made in a temporary folder);
// KELBRAXO_BENCH_DIR is where the work files go.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "crypto/Format2File.h"
#include "crypto/Format2Keys.h"
#include "platform/files/FileSystem.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t MiB = 1024 * 1024;
const String Password = u"Benchmark-Passwort";

fs::path WorkFolder()
{
    static const fs::path Folder = [] {
        const char* Dir = std::getenv("KELBRAXO_BENCH_DIR");
        fs::path Path =
            Dir ? fs::path(Dir) : fs::temp_directory_path() / ("kelbraxo-bench2-" + std::to_string(getpid()));
        fs::create_directories(Path);
        return Path;
    }();
    return Folder;
}

fs::path PlainFile()
{
    static const fs::path Path = [] {
        if (const char* Given = std::getenv("KELBRAXO_BENCH_FILE"))
            return fs::path(Given);
        const fs::path Made = WorkFolder() / "plain-1g.bin";
        std::mt19937_64 Random(42);
        std::ofstream Out(Made, std::ios::binary);
        std::vector<uint64_t> Piece(MiB / 8);
        for (int64_t Done = 0; Done < 1024 * MiB; Done += MiB) {
            for (auto& Word : Piece)
                Word = Random();
            Out.write(reinterpret_cast<const char*>(Piece.data()), MiB);
        }
        return Made;
    }();
    return Path;
}

long PeakKiB()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

// One Argon2id derivation at the defaults; the process's peak memory shows what it took.
void KeyDerivation(benchmark::State& State)
{
    const long Before = PeakKiB();
    for (auto _ : State) {
        TFormat2Keys Keys(Password);
        TFormat2Salt Salt{};
        benchmark::DoNotOptimize(Keys.ForWriting(Salt));
    }
    State.counters["peak_rss_MiB"] = static_cast<double>(PeakKiB()) / 1024;
    State.counters["rss_growth_MiB"] = static_cast<double>(PeakKiB() - Before) / 1024;
}
BENCHMARK(KeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(3);

// The run's keys, derived once before the timing starts.
TFormat2Keys& RunKeys()
{
    static TFormat2Keys Keys(Password);
    static const bool Derived = [] {
        TFormat2Salt Salt{};
        return Keys.ForWriting(Salt) != nullptr;
    }();
    (void)Derived;
    return Keys;
}

void EncryptFile2(benchmark::State& State)
{
    TFormat2Keys& Keys = RunKeys();
    const fs::path Plain = PlainFile();
    const fs::path Container = WorkFolder() / "bench.vyk";
    for (auto _ : State) {
        State.PauseTiming();
        fs::remove(Container);
        State.ResumeTiming();
        TFileReport Report;
        if (EncryptFileToContainer2(StringFromPath(Plain), StringFromPath(Container), Keys, {}, Report) <= 0)
            State.SkipWithError("encryption failed");
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(fs::file_size(Plain)));
}
BENCHMARK(EncryptFile2)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void DecryptFile2ToSink(benchmark::State& State)
{
    TFormat2Keys& Keys = RunKeys();
    const fs::path Container = WorkFolder() / "bench.vyk";
    if (!fs::exists(Container)) {
        TFileReport Report;
        (void)EncryptFileToContainer2(StringFromPath(PlainFile()), StringFromPath(Container), Keys, {}, Report);
    }
    for (auto _ : State) {
        uint64_t Seen = 0;
        TFileReport Report;
        const int64_t Result = DecryptContainer2ToSink(
            StringFromPath(Container), Keys,
            [&](const uint8_t* Data, size_t Size) {
                Seen += Data[0] + Size;
                return true;
            },
            {}, Report);
        if (Result <= 0)
            State.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(Seen);
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(fs::file_size(PlainFile())));
    State.counters["derivations"] = Keys.Derivations();
}
BENCHMARK(DecryptFile2ToSink)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// 300 small texts in one run, as a batch does it: one derivation, then a file key for each.
void Batch300SmallTexts(benchmark::State& State)
{
    const fs::path Folder = WorkFolder() / "batch";
    fs::create_directories(Folder);
    for (int I = 0; I < 300; ++I)
        std::ofstream(Folder / ("note" + std::to_string(I) + ".txt")) << "Notiz " << I << std::string(2000, 'x');
    for (auto _ : State) {
        TFormat2Keys Keys(Password);
        for (int I = 0; I < 300; ++I) {
            TFileReport Report;
            const String Name = StringFromPath(Folder / ("note" + std::to_string(I)));
            if (EncryptFileToContainer2(Name + u".txt", Name + u".vyk", Keys, {}, Report) <= 0)
                State.SkipWithError("encryption failed");
        }
        State.counters["derivations"] = Keys.Derivations();
    }
}
BENCHMARK(Batch300SmallTexts)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The floor under any batch that keeps texts safe on this disk: for each of the same 300 texts, read it,
// write a temporary, flush it to the disk, rename it into place and flush the folder, with nothing
// encrypted. What Batch300SmallTexts takes beyond this (and beyond its one derivation) is its own.
void Batch300DurableWritesAlone(benchmark::State& State)
{
    const fs::path Folder = WorkFolder() / "floor";
    fs::create_directories(Folder);
    for (int I = 0; I < 300; ++I)
        std::ofstream(Folder / ("note" + std::to_string(I) + ".txt")) << "Notiz " << I << std::string(2000, 'x');
    const int FolderHandle = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : State) {
        for (int I = 0; I < 300; ++I) {
            const fs::path Name = Folder / ("note" + std::to_string(I));
            std::ifstream Text(fs::path(Name).replace_extension(".txt"), std::ios::binary);
            const std::string Bytes((std::istreambuf_iterator<char>(Text)), std::istreambuf_iterator<char>());
            const fs::path Temporary = fs::path(Name).replace_extension(".tmp");
            const int Handle = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool Written = Handle >= 0 && ::write(Handle, Bytes.data(), Bytes.size()) == ssize_t(Bytes.size()) &&
                                 ::fsync(Handle) == 0;
            if (Handle >= 0)
                ::close(Handle);
            if (!Written || ::rename(Temporary.c_str(), fs::path(Name).replace_extension(".vyk").c_str()) != 0 ||
                ::fsync(FolderHandle) != 0)
                State.SkipWithError("a write failed");
        }
    }
    ::close(FolderHandle);
}
BENCHMARK(Batch300DurableWritesAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("KELBRAXO_BENCH_DIR"))
        fs::remove_all(WorkFolder());
    return 0;
}
