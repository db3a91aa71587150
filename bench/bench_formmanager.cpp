#include <benchmark/benchmark.h>

#include <QString>

#include <string>

#include "formmanager/FormManager.h"
#include "formmanager/stream/FormStream.h"
#include "platform/desktop/QtString.h"
#include "util/StringList.h"

namespace {

// A stored control table of Lines entries, every tenth of them malformed so that loading drops it.
TFormBytes StoredTable(int Lines)
{
    TStringList Table;
    for (int I = 0; I < Lines; ++I) {
        const std::u16string Number = FromQString(QString::number(1000 + I));
        Table.Add(I % 10 == 9 ? u"Broken" + Number : u"Control" + Number + u"\t" + Number + u"\tStandardUser");
    }
    TFormBytes Data;
    WriteStringListValue(Data, Table);
    return Data;
}

// Turning the stored lines into entries: linear in the table's length.
void LoadControlTable(benchmark::State& State)
{
    const TFormBytes Data = StoredTable(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        TFormManager Manager(nullptr);
        std::size_t Pos = 0;
        if (Manager.ReadTableData(Data, Pos) != TFormStreamError::feNone)
            State.SkipWithError("cannot read the table");
        Manager.Loaded();
        benchmark::DoNotOptimize(Manager.Strings().Count());
    }
    State.SetComplexityN(State.range(0));
}
BENCHMARK(LoadControlTable)->RangeMultiplier(4)->Range(1000, 64000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
