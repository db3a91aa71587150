// Start-up of the real program, headless, in a private runtime folder and settings folder.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "platform/instance/InstancePeer.h"
#include "platform/instance/SessionName.h"

namespace {

struct TSession
{
    // Declared before Runtime, whose initialiser already reads Dir's path.
    QTemporaryDir Dir;
    std::filesystem::path Runtime;

    TSession() : Runtime(std::filesystem::path(Dir.path().toStdString()) / "run")
    {
        std::filesystem::create_directory(Runtime);
        chmod(Runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Dir.path() + "/user").toUtf8().constData(), 1);
        setenv("XDG_CONFIG_DIRS", (Dir.path() + "/machine").toUtf8().constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::filesystem::path Endpoint() const { return Runtime / (SessionInstanceName("Kelbraxo") + ".socket"); }
};

void StartProgram(QProcess& Program, const QStringList& Arguments)
{
    Program.setProgram(QStringLiteral(KELBRAXO_PROGRAM));
    Program.setArguments(Arguments);
    Program.setStandardErrorFile(QProcess::nullDevice());
    Program.start();
}

// Polls until the window answers; the poll itself costs well under a millisecond.
bool WaitForWindow(const TSession& Session, QProcess& First)
{
    // 20000 rounds of 200 microseconds give up after at least 4 seconds, plus the time of the
    // polls.
    for (int Attempt = 0; Attempt < 20000; ++Attempt) {
        if (PeerRequestTitle(Session.Endpoint()))
            return true;
        if (First.state() == QProcess::NotRunning && !First.waitForStarted(0))
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

void EndProgram(QProcess& Program)
{
    kill(static_cast<pid_t>(Program.processId()), SIGTERM);
    Program.waitForFinished(10000);
}

// Each repetition calls this afresh with a single iteration, so all 15 starts get a new, empty
// session folder. Manual timing leaves the shutdown in EndProgram out of the figure.
void BM_ExecToWindowReady(benchmark::State& State)
{
    const TSession Session;
    for (auto _ : State) {
        QProcess First;
        QElapsedTimer Clock;
        Clock.start();
        StartProgram(First, {});
        if (!WaitForWindow(Session, First)) {
            State.SkipWithError("the program did not come up");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        // The library expects seconds: 250,000,000 ns become 0.25, reported as 250 ms.
        State.SetIterationTime(static_cast<double>(Clock.nsecsElapsed()) / 1e9);
        EndProgram(First);
    }
}
BENCHMARK(BM_ExecToWindowReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);

void BM_SecondStartRoundTrip(benchmark::State& State)
{
    const TSession Session;
    QProcess First;
    StartProgram(First, {});
    if (!WaitForWindow(Session, First)) {
        State.SkipWithError("the program did not come up");
        return;
    }
    // The first program keeps running through all iterations, so the time covers one further start
    // up to its exit, at most 10 seconds.
    for (auto _ : State) {
        QProcess Second;
        StartProgram(Second, {});
        Second.waitForFinished(10000);
    }
    EndProgram(First);
}
BENCHMARK(BM_SecondStartRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
