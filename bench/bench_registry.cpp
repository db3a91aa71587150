#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "platform/registry/HiveSnapshot.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryText.h"

namespace {

const String AppKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";

// Points the user root at a fresh folder for the life of one benchmark.
class TBenchHive
{
public:
    TBenchHive()
    {
        char Template[] = "/tmp/kelbraxo-bench-XXXXXX";
        FFolder = ::mkdtemp(Template);
        ::setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
    }
    ~TBenchHive() { std::filesystem::remove_all(FFolder); }

private:
    std::filesystem::path FFolder;
};

// One option write as the option store does it: open with create, write, close.
void WriteOneValue(benchmark::State& State)
{
    TBenchHive Hive;
    int32_t Value = 0;
    for (auto _ : State) {
        TRegistry Registry(KEY_WRITE);
        if (!Registry.OpenKey(AppKey + u"\\Options", true))
            State.SkipWithError("cannot open");
        Registry.WriteInteger(u"DeleteAfterEncrypt", ++Value & 1);
    }
}
BENCHMARK(WriteOneValue)->Unit(benchmark::kMillisecond);

// Open and read one value from a hive holding the ten placement values and an option.
void ReadOneValue(benchmark::State& State)
{
    TBenchHive Hive;
    {
        TRegistry Registry(KEY_WRITE);
        if (!Registry.OpenKey(AppKey, true))
            State.SkipWithError("cannot open");
        for (int I = 0; I < 10; ++I)
            Registry.WriteInteger(u"WinValue" + String(1, static_cast<char16_t>(u'0' + I)), I);
    }
    for (auto _ : State) {
        TRegistry Registry(KEY_READ);
        if (Registry.OpenKey(AppKey, false))
            benchmark::DoNotOptimize(Registry.ReadInteger(u"WinValue5"));
    }
}
BENCHMARK(ReadOneValue)->Unit(benchmark::kMicrosecond);

// Parsing a large hive: Keys keys with ten values each.
void ParseHiveText(benchmark::State& State)
{
    THive Source;
    for (int64_t K = 0; K < State.range(0); ++K) {
        const std::string Name = "Key" + std::to_string(K);
        TRegKey* Key = Source.CreateKey(AppKey + u"\\" + String(Name.begin(), Name.end()));
        for (int V = 0; V < 10; ++V)
            THive::SetValue(*Key, u"Value" + String(1, static_cast<char16_t>(u'0' + V)), 4, {1, 2, 3, 4});
    }
    const std::string Text = SerializeHive(Source, "HKEY_CURRENT_USER");
    for (auto _ : State)
        benchmark::DoNotOptimize(ParseHive(Text, "HKEY_CURRENT_USER"));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}
BENCHMARK(ParseHiveText)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One key Levels deep with one value: parse and save time grow in proportion to the depth.
void ParseAndSaveDeepKey(benchmark::State& State)
{
    String Path;
    for (int64_t Level = 0; Level < State.range(0); ++Level)
        Path += u"\\Level" + String(1, static_cast<char16_t>(u'a' + Level % 26));
    THive Source;
    THive::SetValue(*Source.CreateKey(Path), u"Deep", 4, {7, 0, 0, 0});
    const std::string Text = SerializeHive(Source, "HKEY_CURRENT_USER");
    for (auto _ : State) {
        auto Parsed = ParseHive(Text, "HKEY_CURRENT_USER");
        if (!Parsed)
            State.SkipWithError("does not parse");
        else
            benchmark::DoNotOptimize(SerializeHive(*Parsed, "HKEY_CURRENT_USER"));
    }
    State.SetComplexityN(State.range(0));
    State.counters["HiveBytes"] = static_cast<double>(Text.size());
}
BENCHMARK(ParseAndSaveDeepKey)->RangeMultiplier(2)->Range(64, 512)->Complexity()->Unit(benchmark::kMicrosecond);

// One key with Values values: parse and save time grow in proportion to the number of values.
void ParseAndSaveWideKey(benchmark::State& State)
{
    THive Source;
    TRegKey* Key = Source.CreateKey(AppKey);
    for (int64_t V = 0; V < State.range(0); ++V) {
        const std::string Name = "Value" + std::to_string(V);
        THive::SetValue(*Key, String(Name.begin(), Name.end()), 4, {1, 2, 3, 4});
    }
    const std::string Text = SerializeHive(Source, "HKEY_CURRENT_USER");
    for (auto _ : State) {
        auto Parsed = ParseHive(Text, "HKEY_CURRENT_USER");
        if (!Parsed)
            State.SkipWithError("does not parse");
        else
            benchmark::DoNotOptimize(SerializeHive(*Parsed, "HKEY_CURRENT_USER"));
    }
    State.SetComplexityN(State.range(0));
}
BENCHMARK(ParseAndSaveWideKey)->RangeMultiplier(4)->Range(1000, 64000)->Complexity()->Unit(benchmark::kMillisecond);

// ---- Start and exit with the largest hive that is accepted ----------------------------------------

const String PlacementNames[] = {u"WinLength", u"WinFlags", u"WinShowCmd", u"WinMinX", u"WinMinY",
                                 u"WinMaxX",   u"WinMaxY",  u"WinLeft",    u"WinTop",  u"WinRight"};

// A valid hive just under the size limit, with room left for the program's own values: one long
// string (Shape 0), or thousands of keys of ten values each, the costliest to parse (Shape 1).
std::string LargeHiveText(int64_t Shape)
{
    const size_t Target = static_cast<size_t>(MaxHiveFileSize) - 4096;
    THive Hive;
    THive::SetValue(*Hive.CreateKey(AppKey + u"\\Options"), u"DeleteAfterEncrypt", REG_DWORD, {1, 0, 0, 0});
    if (Shape == 0) {
        const std::string Start = SerializeHive(Hive, "HKEY_CURRENT_USER") + "[HKEY_CURRENT_USER\\Other]\n\"Long\"=\"";
        return Start + std::string(Target - Start.size() - 2, 'x') + "\"\n";
    }
    std::string Text;
    for (int K = 0;; ++K) {
        const std::string Name = "Other\\Key" + std::to_string(K);
        TRegKey* Key = Hive.CreateKey(String(Name.begin(), Name.end()));
        for (int V = 0; V < 10; ++V)
            THive::SetValue(*Key, u"Value" + String(1, static_cast<char16_t>(u'0' + V)), REG_DWORD, {1, 2, 3, 4});
        if (K % 256 == 0) {
            std::string Next = SerializeHive(Hive, "HKEY_CURRENT_USER");
            if (Next.size() > Target)
                return Text;
            Text = std::move(Next);
        }
    }
}

// One plain parse of the largest hive that is accepted, in each shape: what every accessor would pay
// if the parsed file were not kept between them.
void ParseLargestHive(benchmark::State& State)
{
    const std::string Text = LargeHiveText(State.range(0));
    for (auto _ : State)
        if (!ParseHive(Text, "HKEY_CURRENT_USER"))
            State.SkipWithError("does not parse");
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
    State.counters["HiveBytes"] = static_cast<double>(Text.size());
}
BENCHMARK(ParseLargestHive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Puts Text in place as a new file (a new inode), as another process's save would: the next look
// must parse it.
void ReplaceHive(const std::filesystem::path& Hive, const std::string& Text)
{
    std::filesystem::create_directories(Hive.parent_path());
    const auto Temporary = Hive.string() + ".bench";
    std::ofstream(Temporary, std::ios::binary | std::ios::trunc) << Text;
    std::filesystem::rename(Temporary, Hive);
}

std::filesystem::path UserHivePath()
{
    return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "kelbraxo" / "registry.reg";
}

// What the window reads before it shows: the language (machine and user), the placement, the option.
// BeforeEach runs before every accessor opens its key.
template <typename TBefore> void ReadAsAtStart(TBefore BeforeEach)
{
    for (const HKEY Root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        BeforeEach();
        TRegistry Registry(KEY_READ);
        Registry.SetRootKey(Root);
        if (Registry.OpenKey(AppKey, false) && Registry.ValueExists(u"Language"))
            benchmark::DoNotOptimize(Registry.ReadInteger(u"Language"));
    }
    {
        BeforeEach();
        TRegistry Registry(KEY_READ);
        if (Registry.OpenKey(AppKey, false))
            for (const String& Name : PlacementNames)
                if (Registry.ValueExists(Name))
                    benchmark::DoNotOptimize(Registry.ReadInteger(Name));
    }
    BeforeEach();
    TRegistry Registry(KEY_READ);
    if (Registry.OpenKey(AppKey + u"\\Options", false) && Registry.ValueExists(u"DeleteAfterEncrypt"))
        benchmark::DoNotOptimize(Registry.ReadInteger(u"DeleteAfterEncrypt"));
}

void ReadAsAtStart()
{
    ReadAsAtStart([] {});
}

// What the window writes at exit: the option, then the placement, each value changed so each is saved.
bool WriteAsAtExit(int32_t Value)
{
    TRegistry Options(KEY_WRITE);
    if (!Options.OpenKey(AppKey + u"\\Options", true))
        return false;
    Options.WriteInteger(u"DeleteAfterEncrypt", Value & 1);
    if (!Options.CloseKey())
        return false;
    TRegistry Placement(KEY_READ | KEY_WRITE);
    if (!Placement.OpenKey(AppKey, true))
        return false;
    for (const String& Name : PlacementNames)
        Placement.WriteInteger(Name, Value);
    return Placement.CloseKey();
}

void ReportPeakMemory(benchmark::State& State)
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    State.counters["PeakRSS_MiB"] = static_cast<double>(Usage.ru_maxrss) / 1024.0;
}

// Start with a hive that another process has just saved: it is parsed once, however many accessors read.
void StartWithLargeHive(benchmark::State& State)
{
    TBenchHive Hive;
    const std::string Text = LargeHiveText(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        ReplaceHive(UserHivePath(), Text);
        State.ResumeTiming();
        ReadAsAtStart();
    }
    State.counters["HiveBytes"] = static_cast<double>(Text.size());
    ReportPeakMemory(State);
}
BENCHMARK(StartWithLargeHive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same start if every accessor parsed the file for itself: before each one the file is put in
// place anew (untimed), so that nothing parsed earlier can serve it.
void StartParsingForEachAccessor(benchmark::State& State)
{
    TBenchHive Hive;
    const std::string Text = LargeHiveText(State.range(0));
    for (auto _ : State) {
        ReadAsAtStart([&] {
            State.PauseTiming();
            ReplaceHive(UserHivePath(), Text);
            State.ResumeTiming();
        });
    }
    State.counters["HiveBytes"] = static_cast<double>(Text.size());
}
BENCHMARK(StartParsingForEachAccessor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Exit after such a start: two saves, each one locked, merged, written and synced once.
void ExitWithLargeHive(benchmark::State& State)
{
    TBenchHive Hive;
    const std::string Text = LargeHiveText(State.range(0));
    int32_t Value = 0;
    for (auto _ : State) {
        State.PauseTiming();
        ReplaceHive(UserHivePath(), Text);
        ReadAsAtStart();
        State.ResumeTiming();
        if (!WriteAsAtExit(++Value))
            State.SkipWithError("the settings were not saved");
    }
    State.counters["HiveBytes"] = static_cast<double>(Text.size());
    ReportPeakMemory(State);
}
BENCHMARK(ExitWithLargeHive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
