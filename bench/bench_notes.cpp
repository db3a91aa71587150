// Saving a note through the window: a 100 MiB German text opened, switched to editing and saved back with
// Ctrl+S (the time from the key until the container is in place, and the longest the window went without
// handling an event meanwhile, as counters), against kelbraxo-cli encrypt of the same text. Both write
// into the same temporary folder on disk.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchTexts.h"
#include "app/MemoFill.h"
#include "app/VYKInput.h"
#include "app/VYKMain.h"
#include "app/VYKVariables.h"
#include "crypto/Container.h"

namespace {

// A few bytes beyond 100 MiB, so that the last block's fill proves the password and editing needs no question.
constexpr int64_t NoteBytes = (int64_t{100} << 20) + 5;
const String Password = u"Benchmark";

QTemporaryDir& Scratch()
{
    static QTemporaryDir Dir;
    return Dir;
}

std::filesystem::path PlainText()
{
    const std::filesystem::path Path = Scratch().filePath(QStringLiteral("note.txt")).toStdString();
    if (!std::filesystem::exists(Path)) {
        BenchTexts::WriteGermanText(Path, NoteBytes);
    }
    return Path;
}

// Confirms the password prompt, prefilled with the password, whenever it shows.
void AnswerPrompts()
{
    CurrentPassword = Password;
    static QTimer Timer;
    QObject::connect(&Timer, &QTimer::timeout, [] {
        if (InputForm != nullptr && InputForm->isVisible())
            InputForm->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    Timer.start(5);
}

void BM_WindowSavesNote(benchmark::State& State)
{
    const std::filesystem::path Container = Scratch().filePath(QStringLiteral("note.vyk")).toStdString();
    if (EncryptFileToContainer(StringFromPath(PlainText()), StringFromPath(Container), Password, {}) <= 0) {
        std::abort();
    }
    TMainForm Main;
    Main.show();
    (void)QTest::qWaitForWindowExposed(&Main);
    AnswerPrompts();
    const String Handed = StringFromPath(Container);
    Main.WMCopyData({0, static_cast<uint32_t>((Handed.size() + 1) * sizeof(char16_t)), Handed.c_str()});
    auto* Memo = Main.findChild<QPlainTextEdit*>(QStringLiteral("Memo2"));
    (void)QTest::qWaitFor([&] { return !MemoFilling(Memo); }, 600000);
    Main.activateWindow();
    (void)QTest::qWaitForWindowActive(&Main);
    QTest::keyClick(&Main, Qt::Key_E, Qt::ControlModifier);

    // The longest stretch between two turns of the event loop, watched by a timer that wants every 5 ms.
    QElapsedTimer SinceTick;
    int64_t LongestGapMs = 0;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout,
                     [&] { LongestGapMs = std::max<int64_t>(LongestGapMs, SinceTick.restart()); });
    for (auto _ : State) {
        LongestGapMs = 0;
        Watch.start(5);
        SinceTick.start();
        QElapsedTimer Clock;
        Clock.start();
        QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier);
        State.SetIterationTime(static_cast<double>(Clock.nsecsElapsed()) / 1e9);
        QCoreApplication::processEvents();
        Watch.stop();
        State.counters["longest_gap_ms"] = static_cast<double>(LongestGapMs);
    }
}
BENCHMARK(BM_WindowSavesNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_CliEncryptsSameText(benchmark::State& State)
{
    const std::string Plain = PlainText().string();
    const std::string Command =
        std::string("printf 'Benchmark\\n' | '") + KELBRAXO_CLI + "' encrypt --password-stdin '" + Plain + "'";
    for (auto _ : State) {
        QElapsedTimer Clock;
        Clock.start();
        if (std::system(Command.c_str()) != 0) {
            State.SkipWithError("kelbraxo-cli failed");
        }
        State.SetIterationTime(static_cast<double>(Clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_CliEncryptsSameText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", Scratch().filePath(QStringLiteral("config")).toUtf8());
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
