// Memory that runs out while the memo takes a text: the filling gives up with an empty memo and says so,
// and nothing leaves the event loop. A program of its own, since it puts a failing allocator in front of
// the C library's, as a process near its address-space limit sees it: large blocks are refused.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QString>
#include <atomic>
#include <cstddef>
#include <gtest/gtest.h>

#include "MainFormRunFixture.h"
#include "app/MemoFill.h"
#include "platform/desktop/QtString.h"
#include "util/StringList.h"

namespace {

// While above 0, a request for a block of this many bytes or more fails.
std::atomic<std::size_t> RefusedFrom{0};

} // namespace

// The address sanitizer keeps its own allocator, which these would bypass: there the tests are skipped.
#if !defined(__SANITIZE_ADDRESS__)
#define KELBRAXO_REFUSING_ALLOCATOR 1
extern "C" {
void* __libc_malloc(std::size_t Size);
void* __libc_realloc(void* Block, std::size_t Size);

void* malloc(std::size_t Size)
{
    const std::size_t From = RefusedFrom.load(std::memory_order_relaxed);
    return From > 0 && Size >= From ? nullptr : __libc_malloc(Size);
}

void* realloc(void* Block, std::size_t Size)
{
    const std::size_t From = RefusedFrom.load(std::memory_order_relaxed);
    return From > 0 && Size >= From ? nullptr : __libc_realloc(Block, Size);
}
}
#endif

namespace {

TStringList LongText()
{
    TStringList Lines;
    for (int I = 0; I < 200000; ++I)
        Lines.Add(FromQString(QStringLiteral("Zeile %1 über Größe und Gewicht").arg(I)));
    return Lines;
}

TEST(MemoFillMemory, MemoryThatRunsOutEmptiesTheMemoAndSaysSo)
{
#if !defined(KELBRAXO_REFUSING_ALLOCATOR)
    GTEST_SKIP() << "no failing allocator beside the address sanitizer's";
#endif
    const struct
    {
        const char* Name;
        std::size_t RefusedFrom;
    } Cases[] = {
        {"in the first part", 64 * 1024},
        {"in a later part, from the event loop", 16 * 1024 * 1024},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QPlainTextEdit Memo;
        Memo.setReadOnly(true);
        int Told = 0;
        TStringList Lines = LongText();
        RefusedFrom = Case.RefusedFrom;
        FillMemo(&Memo, std::move(Lines), [&Told] { ++Told; });
        while (MemoFilling(&Memo))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        RefusedFrom = 0;
        EXPECT_EQ(Told, 1);
        EXPECT_TRUE(Memo.toPlainText().isEmpty());

        // The memo takes the next text as ever.
        TStringList Next;
        Next.Add(u"wieder da");
        FillMemo(&Memo, std::move(Next), [&Told] { ++Told; });
        EXPECT_EQ(Memo.toPlainText(), QStringLiteral("wieder da"));
        EXPECT_EQ(Told, 1);
    }
}

// In the window: the box says what the engine says when memory runs out, and the window stays.
TEST_F(TMainFormRunTest, MemoryThatRunsOutWhileTheMemoFillsIsToldAndTheWindowStays)
{
#if !defined(KELBRAXO_REFUSING_ALLOCATOR)
    GTEST_SKIP() << "no failing allocator beside the address sanitizer's";
#endif
    std::string Text;
    for (int I = 0; Text.size() < (8u << 20); ++I)
        Text += "Zeile " + std::to_string(I) + " über Größe und Gewicht\n";
    MakeContainer(Dir, "gross", Text, u"pw");
    Click("SpeedButton2");
    QStringList Details;
    Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
    // The engine's blocks (the body, the lines) stay below this; the memo's document grows past it.
    RefusedFrom = 12 * 1024 * 1024;
    DecryptPicked(QStringLiteral("gross.vyk"), QStringLiteral("pw"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !MemoFilling(Control<QPlainTextEdit>("Memo2")); }, 20000));
    RefusedFrom = 0;
    EXPECT_EQ(Driver->Messages, QStringList{QStringLiteral("File decryption failed!")});
    EXPECT_EQ(Details, QStringList{QStringLiteral("gross.vyk\nNicht genug Arbeitsspeicher.")});
    EXPECT_TRUE(Memo2().isEmpty());
    EXPECT_TRUE(Main->isVisible());
}

} // namespace
