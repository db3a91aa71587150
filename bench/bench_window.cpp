// Offscreen window figures: start to main window shown, a batch of small texts, and decrypting a large
// container through the window (from Ok in the prompt until Memo2 shows the first lines; the
// time until it holds all of the text and the peak memory above the start as counters) against
// DecryptContainerToLines alone and against the memo's document taking the ready text. Also counts the
// progress bar's paint events during the run.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "BenchTexts.h"
#include "app/MemoFill.h"
#include "app/VYKInput.h"
#include "app/VYKMain.h"
#include "app/VYKVariables.h"
#include "crypto/Container.h"
#include "platform/desktop/QtString.h"
#include "util/Stream.h"
#include "util/StringList.h"

namespace {

const String Password = u"Benchmark";

// Registry hives of the run live in a temporary folder, never in the real home.
QTemporaryDir& Scratch()
{
    static QTemporaryDir Dir;
    return Dir;
}

// The text kinds a container may hold; the German text is the ordinary one.
enum TTextKind { tkGerman, tkLineEnds, tkAscii };

// A container of Size bytes of text of the given kind, made once per kind and size.
String Container(int64_t Size, int64_t Kind = tkGerman)
{
    const QString Path = Scratch().filePath(QStringLiteral("text-%1-%2.vyk").arg(Size).arg(Kind));
    if (QFile::exists(Path)) {
        return FromQString(Path);
    }
    const QString Plain = Scratch().filePath(QStringLiteral("text-%1.txt").arg(Size));
    const std::filesystem::path PlainPath = Plain.toStdString();
    switch (Kind) {
    case tkLineEnds:
        BenchTexts::WriteLineEnds(PlainPath, Size);
        break;
    case tkAscii:
        BenchTexts::WriteAsciiLines(PlainPath, Size);
        break;
    default:
        BenchTexts::WriteGermanText(PlainPath, Size);
        break;
    }
    if (EncryptFileToContainer(FromQString(Plain), FromQString(Path), Password, {}) <= 0) {
        std::abort();
    }
    QFile::remove(Plain);
    ::sync(); // no write-back of the new files runs into the measurements
    return FromQString(Path);
}

int64_t StatusValueKiB(const char* Name)
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.rfind(Name, 0) == 0) {
            return std::atoll(Line.c_str() + std::strlen(Name));
        }
    }
    return -1;
}

// Resets the process's peak resident size to what it holds now.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class TPaintCounter : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

// Confirms the prefilled password prompt as soon as it appears, and starts the clock as it clicks Ok.
class TPromptConfirmer : public QObject
{
public:
    explicit TPromptConfirmer(QElapsedTimer& Clock)
    {
        connect(&FTimer, &QTimer::timeout, this, [&Clock] {
            if (InputForm != nullptr && InputForm->isVisible()) {
                Clock.start();
                InputForm->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            }
        });
        FTimer.start(1);
    }

private:
    QTimer FTimer;
};

void BM_StartToMainWindowShown(benchmark::State& State)
{
    for (auto _ : State) {
        QElapsedTimer Clock;
        Clock.start();
        {
            TMainForm Main;
            Main.show();
            if (!QTest::qWaitForWindowExposed(&Main)) {
                State.SkipWithError("window not exposed");
            }
            QCoreApplication::processEvents(); // the posted command-line request
            State.SetIterationTime(static_cast<double>(Clock.nsecsElapsed()) / 1e9);
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StartToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);

// Args: size, text kind, and 1 to pass a progress callback that reads the position after every block,
// which the window does only every few blocks.
void BM_EngineDecryptContainerToLines(benchmark::State& State)
{
    const String Path = Container(State.range(0), State.range(1));
    int64_t Seen = 0;
    TProgressProc Progress;
    if (State.range(2) != 0) {
        Progress = [&Seen](TStream& Source) {
            Seen = Source.GetPosition();
            return true;
        };
    }
    for (auto _ : State) {
        TStringList Lines;
        if (DecryptContainerToLines(Path, Password, Lines, Progress) <= 0) {
            State.SkipWithError("decryption failed");
        }
        benchmark::DoNotOptimize(Lines.Count());
    }
    State.SetBytesProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_EngineDecryptContainerToLines)
    ->Args({100 << 20, tkGerman, 0})
    ->Args({100 << 20, tkGerman, 1})
    ->Args({100 << 20, tkAscii, 0})
    ->Args({100 << 20, tkAscii, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Args: size and text kind.
void BM_WindowDecryptIntoMemo(benchmark::State& State)
{
    const String Path = Container(State.range(0), State.range(1));
    TMainForm Main;
    Main.show();
    if (!QTest::qWaitForWindowExposed(&Main)) {
        State.SkipWithError("window not exposed");
        return;
    }
    QCoreApplication::processEvents();
    TPaintCounter Counter;
    Main.findChild<QProgressBar*>(QStringLiteral("ProgressBar2"))->installEventFilter(&Counter);
    auto* Memo2 = Main.findChild<QPlainTextEdit*>(QStringLiteral("Memo2"));
    QElapsedTimer Clock;
    TPromptConfirmer Confirmer(Clock);
    CurrentPassword = Password;
    const String Data = Path;
    double PeakAboveStart = 0;
    double FilledMs = 0;
    for (auto _ : State) {
        Memo2->clear();
        QCoreApplication::processEvents();
        ResetPeakMemory();
        const int64_t Start = StatusValueKiB("VmRSS:");
        Clock.invalidate();
        // Timed from Ok until the call returns with the first lines in the memo.
        Main.WMCopyData({0, static_cast<uint32_t>((Data.size() + 1) * 2), Data.c_str()});
        State.SetIterationTime(Clock.isValid() ? static_cast<double>(Clock.nsecsElapsed()) / 1e9 : 0);
        if (!Clock.isValid() || Memo2->document()->isEmpty()) {
            State.SkipWithError("memo stayed empty");
        }
        while (MemoFilling(Memo2)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        FilledMs = std::max(FilledMs, static_cast<double>(Clock.elapsed()));
        PeakAboveStart = std::max(PeakAboveStart, double(StatusValueKiB("VmHWM:") - Start) * 1024);
    }
    State.counters["all_text_in_ms"] = FilledMs;
    State.counters["peak_MiB"] = PeakAboveStart / (1 << 20);
    State.counters["peak_x_plain"] = PeakAboveStart / static_cast<double>(State.range(0));
    State.counters["progress_paints_per_run"] =
        benchmark::Counter(Counter.Paints / static_cast<double>(State.iterations()));
    State.SetBytesProcessed(State.iterations() * State.range(0));
    CurrentPassword.clear();
}
BENCHMARK(BM_WindowDecryptIntoMemo)
    ->Args({100 << 20, tkGerman})
    ->Args({100 << 20, tkAscii})
    ->Args({64 << 20, tkLineEnds})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// A 1 GiB container: its peak memory tells whether it fits without swapping.
BENCHMARK(BM_WindowDecryptIntoMemo)
    ->Args({int64_t(1) << 30, tkGerman})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A batch of Files one-line notes dropped on the encryption page, from Ok in the prompt until the batch
// has ended with the last container on disk (written and synced as always). The engine alone on the same
// files is BM_EngineEncryptSmallTexts; the command line's time is taken outside, on the same files.
QStringList SmallTexts(int Files)
{
    const QString Folder = Scratch().filePath(QStringLiteral("batch-%1").arg(Files));
    QStringList Paths;
    QDir().mkpath(Folder);
    for (int I = 0; I < Files; ++I) {
        Paths << QStringLiteral("%1/note-%2.txt").arg(Folder).arg(I, 4, 10, QChar(u'0'));
        if (!QFile::exists(Paths.last())) {
            std::ofstream(Paths.last().toStdString()) << "Notiz Nummer " << I << ": nicht vergessen.\n";
        }
    }
    ::sync();
    return Paths;
}

void RemoveContainers(const QStringList& Texts)
{
    for (QString Path : Texts) {
        QFile::remove(Path.replace(QStringLiteral(".txt"), QStringLiteral(".vyk")));
    }
    ::sync();
}

void BM_WindowBatchOfSmallTexts(benchmark::State& State)
{
    const QStringList Texts = SmallTexts(static_cast<int>(State.range(0)));
    TMainForm Main;
    Main.show();
    if (!QTest::qWaitForWindowExposed(&Main)) {
        State.SkipWithError("window not exposed");
        return;
    }
    auto* Status = Main.findChild<QLabel*>(QStringLiteral("StatusLabel1"));
    QElapsedTimer Clock;
    TPromptConfirmer Confirmer(Clock);
    CurrentPassword = Password;
    CurrentPasswordProven = true; // offered and proven: no second typing
    QMimeData Data;
    QList<QUrl> Urls;
    for (const QString& Path : Texts) {
        Urls << QUrl::fromLocalFile(Path);
    }
    Data.setUrls(Urls);
    for (auto _ : State) {
        RemoveContainers(Texts);
        Status->clear();
        Clock.invalidate();
        QDragEnterEvent Enter(QPoint(20, 20), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Main, &Enter);
        QDropEvent Dropped(QPointF(20, 20), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Main, &Dropped);
        while (Status->text().isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        State.SetIterationTime(Clock.isValid() ? static_cast<double>(Clock.nsecsElapsed()) / 1e9 : 0);
        if (!Status->text().startsWith(QStringLiteral("%1 Dateien verschlüsselt, 0").arg(Texts.size()))) {
            State.SkipWithError(Status->text().toStdString().c_str());
        }
    }
    RemoveContainers(Texts);
    CurrentPassword.clear();
    CurrentPasswordProven = false;
}
BENCHMARK(BM_WindowBatchOfSmallTexts)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EngineEncryptSmallTexts(benchmark::State& State)
{
    const QStringList Texts = SmallTexts(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        RemoveContainers(Texts);
        State.ResumeTiming();
        for (QString Path : Texts) {
            const String Source = FromQString(Path);
            const String Target = FromQString(Path.replace(QStringLiteral(".txt"), QStringLiteral(".vyk")));
            if (EncryptFileToContainer(Source, Target, Password, {}) <= 0) {
                State.SkipWithError("encryption failed");
            }
        }
    }
    RemoveContainers(Texts);
}
BENCHMARK(BM_EngineEncryptSmallTexts)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);

// The read-only memo's document taking the same text, already decrypted and joined, in one insertion
// (32 lines to a paragraph, as the window groups them): the part of the window's time that depends on
// Qt's text document alone, whatever way the text is fed to it.
void BM_MemoDocumentTakesReadyText(benchmark::State& State)
{
    constexpr int LinesPerParagraph = 32;
    QString Text;
    {
        TStringList Lines;
        if (DecryptContainerToLines(Container(State.range(0)), Password, Lines, {}) <= 0) {
            State.SkipWithError("decryption failed");
            return;
        }
        for (int I = 0; I < Lines.Count(); ++I) {
            if (I > 0) {
                Text.append(I % LinesPerParagraph == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator));
            }
            Text.append(ToQString(Lines[I]));
        }
    }
    QPlainTextEdit Memo;
    Memo.setReadOnly(true);
    Memo.show();
    if (!QTest::qWaitForWindowExposed(&Memo)) {
        State.SkipWithError("memo not exposed");
        return;
    }
    for (auto _ : State) {
        QTextCursor Cursor(Memo.document());
        Cursor.beginEditBlock();
        Cursor.insertText(Text);
        Cursor.endEditBlock();
        State.PauseTiming();
        Memo.clear();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_MemoDocumentTakesReadyText)->Arg(100 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication App(argc, argv);
    const QString Hive = Scratch().path();
    QDir().mkpath(Hive + QStringLiteral("/user"));
    QDir().mkpath(Hive + QStringLiteral("/machine"));
    setenv("XDG_CONFIG_HOME", (Hive + QStringLiteral("/user")).toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_DIRS", (Hive + QStringLiteral("/machine")).toLocal8Bit().constData(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
