// A text of one long line (minified data, base64) shown in the memo, offscreen: the time until its start is
// painted, the longest turn of the event loop while the rest goes in, and the time until the memo holds
// all of it; the same for a text of ordinary lines of the same size.
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "app/MemoFill.h"
#include "app/MemoView.h"
#include "platform/desktop/QtString.h"
#include "util/StringList.h"

namespace {

TStringList MakeLines(int64_t Bytes, bool OneLine)
{
    const QString Unit = QStringLiteral("QmFzZTY0K2RhdGEvbWluaWZpZWQrZ3LDvG4gw7xiZXIgd2Vpw59lIEZlbGRlcg==");
    TStringList Lines;
    if (OneLine) {
        Lines.Add(FromQString(Unit.repeated(Bytes / Unit.size())));
    } else {
        for (int64_t I = 0; I < Bytes / Unit.size(); ++I)
            Lines.Add(FromQString(Unit));
    }
    return Lines;
}

void BM_MemoShowsText(benchmark::State& State)
{
    const int64_t Bytes = State.range(0);
    const bool OneLine = State.range(1) != 0;
    double FirstMs = 0;
    double LongestTurnMs = 0;
    double TotalMs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        TMemoView Memo;
        Memo.resize(800, 500);
        Memo.show();
        if (!QTest::qWaitForWindowExposed(&Memo))
            State.SkipWithError("the memo was not shown");
        TStringList Lines = MakeLines(Bytes, OneLine);
        State.ResumeTiming();

        QElapsedTimer Clock;
        Clock.start();
        FillMemo(&Memo, std::move(Lines));
        Memo.repaint();
        FirstMs = std::max(FirstMs, Clock.nsecsElapsed() / 1e6);
        while (MemoFilling(&Memo)) {
            QElapsedTimer Turn;
            Turn.start();
            QCoreApplication::processEvents();
            Memo.repaint();
            LongestTurnMs = std::max(LongestTurnMs, Turn.nsecsElapsed() / 1e6);
        }
        TotalMs = std::max(TotalMs, Clock.nsecsElapsed() / 1e6);
    }
    State.counters["start_shown_ms"] = FirstMs;
    State.counters["longest_turn_ms"] = LongestTurnMs;
    State.counters["all_in_ms"] = TotalMs;
}
BENCHMARK(BM_MemoShowsText)
    ->ArgNames({"bytes", "one_line"})
    ->Args({1 << 20, 1})
    ->Args({4 << 20, 1})
    ->Args({16 << 20, 1})
    ->Args({16 << 20, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
