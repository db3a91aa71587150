// Finding in the memo, offscreen: a text of German prose (as the text benchmarks write it) shown in the
// memo, then a word typed letter by letter into the find bar, as a person types it. Measured: the longest
// time the window is kept from answering (one keystroke's handling, or one turn of the search), and the
// time until the bar has its answer, for a word that is absent (the whole text searched) and for one at
// the text's end. The memo is filled before the clock runs; its own cost is bench_memo's.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BenchTexts.h"
#include "app/FindBar.h"
#include "app/MemoFill.h"
#include "app/MemoView.h"
#include "platform/files/FileStream.h"
#include "platform/files/MemoryStream.h"
#include "util/StringList.h"

namespace {

// The text, read as the program reads a decrypted one; its file goes again at once.
TStringList GermanLines(int64_t Bytes, const char* LastLine)
{
    const std::filesystem::path Path =
        std::filesystem::temp_directory_path() /
        ("kelbraxo-bench-find-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".txt");
    BenchTexts::WriteGermanText(Path, Bytes);
    TMemoryStream Plain;
    {
        TFileStream File(Path, fmOpenRead);
        Plain.SetCapacity(File.GetSize() + 64);
        Plain.SetSize(File.GetSize());
        File.ReadBuffer(Plain.Memory(), File.GetSize());
        Plain.SetPosition(File.GetSize());
    }
    std::filesystem::remove(Path);
    Plain.WriteBuffer(LastLine, static_cast<int64_t>(std::strlen(LastLine)));
    Plain.SetPosition(0);
    TStringList Lines;
    TakeFromStream(Plain, Lines);
    return Lines;
}

void BM_FindAsYouType(benchmark::State& State)
{
    const int64_t Bytes = State.range(0) * BenchTexts::MiB;
    const bool Present = State.range(1) != 0;
    QWidget Window;
    auto* Memo = new TMemoView(&Window);
    auto* Bar = new TFindBar(Memo, &Window);
    Window.resize(800, 600);
    Memo->resize(800, 560);
    Window.show();
    if (!QTest::qWaitForWindowExposed(&Window))
        State.SkipWithError("the window was not shown");
    FillMemo(Memo, GermanLines(Bytes, "\nzuletzt steht hier der Zielbegriff\n"));
    while (MemoFilling(Memo))
        QCoreApplication::processEvents();
    auto* Field = Bar->findChild<QLineEdit*>(QStringLiteral("FindEdit"));
    auto* Note = Bar->findChild<QLabel*>(QStringLiteral("FindNote"));
    const QString Word = Present ? QStringLiteral("Zielbegriff") : QStringLiteral("Quarkspeise");

    double LongestBusyMs = 0;
    double AnswerMs = 0;
    for (auto _ : State) {
        Bar->Open();
        Field->clear();
        QElapsedTimer Clock;
        Clock.start();
        for (const QChar Letter : Word) {
            QElapsedTimer Busy;
            Busy.start();
            QTest::keyClick(Field, Letter.toLatin1());
            LongestBusyMs = std::max(LongestBusyMs, Busy.nsecsElapsed() / 1e6);
        }
        while (Note->text() == QStringLiteral("Suche läuft…")) {
            QElapsedTimer Busy;
            Busy.start();
            QCoreApplication::processEvents();
            LongestBusyMs = std::max(LongestBusyMs, Busy.nsecsElapsed() / 1e6);
        }
        AnswerMs = Clock.nsecsElapsed() / 1e6;
        if ((Note->text() == QStringLiteral("Nicht gefunden")) == Present)
            State.SkipWithError("the search gave the wrong answer");
        Bar->Close();
    }
    State.counters["longest_busy_ms"] = LongestBusyMs;
    State.counters["answer_ms"] = AnswerMs;
}
BENCHMARK(BM_FindAsYouType)
    ->ArgNames({"MiB", "present"})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({800, 0})
    ->Args({800, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
