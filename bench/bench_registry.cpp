#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"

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
void ParseHive(benchmark::State& State)
{
    THive Source;
    for (int64_t K = 0; K < State.range(0); ++K) {
        const std::string Name = "Key" + std::to_string(K);
        TRegKey* Key = Source.CreateKey(AppKey + u"\\" + String(Name.begin(), Name.end()));
        for (int V = 0; V < 10; ++V)
            THive::SetValue(*Key, u"Value" + String(1, static_cast<char16_t>(u'0' + V)), 4, {1, 2, 3, 4});
    }
    const std::string Text = Source.Serialize("HKEY_CURRENT_USER");
    for (auto _ : State)
        benchmark::DoNotOptimize(THive::Parse(Text, "HKEY_CURRENT_USER"));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}
BENCHMARK(ParseHive)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One key Levels deep with one value: parse and save time grow in proportion to the depth.
void ParseAndSaveDeepKey(benchmark::State& State)
{
    String Path;
    for (int64_t Level = 0; Level < State.range(0); ++Level)
        Path += u"\\Level" + String(1, static_cast<char16_t>(u'a' + Level % 26));
    THive Source;
    THive::SetValue(*Source.CreateKey(Path), u"Deep", 4, {7, 0, 0, 0});
    const std::string Text = Source.Serialize("HKEY_CURRENT_USER");
    for (auto _ : State) {
        auto Parsed = THive::Parse(Text, "HKEY_CURRENT_USER");
        if (!Parsed)
            State.SkipWithError("does not parse");
        else
            benchmark::DoNotOptimize(Parsed->Serialize("HKEY_CURRENT_USER"));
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
    const std::string Text = Source.Serialize("HKEY_CURRENT_USER");
    for (auto _ : State) {
        auto Parsed = THive::Parse(Text, "HKEY_CURRENT_USER");
        if (!Parsed)
            State.SkipWithError("does not parse");
        else
            benchmark::DoNotOptimize(Parsed->Serialize("HKEY_CURRENT_USER"));
    }
    State.SetComplexityN(State.range(0));
}
BENCHMARK(ParseAndSaveWideKey)->RangeMultiplier(4)->Range(1000, 64000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
