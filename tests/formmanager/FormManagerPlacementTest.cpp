/*
 * Checks that a window's position, size and show state survive a round trip through registry
 * values, and that missing, damaged or off-screen values still give a usable window or leave it
 * untouched. A typical test writes values, either directly through TRegistry or by having
 * TFormManager save a first window, then has TFormManager read them into a second window and
 * compares the rectangle and state. The link between the tests and TFormManager is the global
 * AppRegistryKey, which the fixture sets before each test and clears afterwards. Window systems
 * apply changes late, so geometry has to be waited for after a window is shown and before it is
 * saved or compared.
 */
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ScopedEnv.h"
#include "formmanager/FormManager.h"

namespace {

const String AppKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";
// Stored edges are exclusive, so this rectangle is saved as left 200, top 150, right 200 + 100 =
// 300 and bottom 150 + 90 = 240. QRect::right() and bottom() would give 299 and 239, which is why
// the tests add width and height instead of calling them.
const QRect Designed(200, 150, 100, 90);
using TStoredValues = std::vector<std::pair<String, int32_t>>;

class FormManagerPlacement : public testing::Test
{
protected:
    void SetUp() override { AppRegistryKey = AppKey; }
    void TearDown() override { AppRegistryKey.clear(); }

    // Creates the key even when Values is empty, which the case of a key without placement values
    // relies on. A failed ASSERT leaves only this helper; the calling test carries on.
    static void Store(const String& Key, const TStoredValues& Values)
    {
        TRegistry Registry(KEY_WRITE);
        ASSERT_TRUE(Registry.OpenKey(Key, true));
        for (const auto& [Name, Value] : Values)
            Registry.WriteInteger(Name, Value);
    }

    // INT32_MIN stands for a missing key or a missing value, so a test can assert absence with one
    // comparison. A value really stored as INT32_MIN could not be told apart from a missing one.
    static int32_t Stored(const String& Key, const String& Name)
    {
        TRegistry Registry(KEY_READ);
        if (!Registry.OpenKey(Key, false) || !Registry.ValueExists(Name))
            return INT32_MIN;
        return Registry.ReadInteger(Name);
    }

    // The frame as the window manager reports it now; frameGeometry() and pos() may still hold the frame
    // that a window had before its manager gave it back its borders.
    static QRect FrameOf(const QWidget& Window)
    {
        // Margins are added only for a visible window that has a native handle. Before that the
        // frame is taken to equal the contents, so a window that was only moved and resized
        // reports exactly the numbers it was given.
        const QWindow* Handle = Window.windowHandle();
        return Window.geometry().marginsAdded(Window.isVisible() && Handle ? Handle->frameMargins() : QMargins());
    }

    // Mixes the frame's top-left corner with the size of the contents, because QWidget::move()
    // places the frame while resize() sets the contents. The result can therefore be compared
    // directly with the rectangle passed to those two calls, whatever the borders measure.
    static QRect Placed(const QWidget& Window) { return QRect(FrameOf(Window).topLeft(), Window.size()); }

    static void DesignedWindow(QWidget& Window)
    {
        Window.resize(Designed.size());
        Window.move(Designed.topLeft());
    }

    // One pass over the pending events, with no waiting; use WaitUntil where the window system has
    // to answer first.
    static void Settle() { QApplication::processEvents(); }

    // A real window system applies geometry and states a little later; wait, bounded, until it shows.
    template <typename TDone> static bool WaitUntil(TDone Done)
    {
        // At most 300 rounds of 10 ms, so about three seconds. Done is asked once more after the
        // last round, so a change that arrives during the final wait still counts.
        for (int Round = 0; Round < 300 && !Done(); ++Round)
            QTest::qWait(10);
        return Done();
    }

    // The ASSERT ends only this helper, so a window that is never exposed marks the test as failed
    // but does not stop it.
    static void ShowAndWait(QWidget& Window)
    {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    // GoogleTest builds a new fixture for each test, so each test gets its own hive, constructed
    // before SetUp runs.
    TTempHive Hive;
};

// With nothing stored, reading must neither move the window nor create the registry file. Writing
// must then produce the values in the listed order, which is checked in the file's text because
// reading them back by name would not reveal it.
TEST_F(FormManagerPlacement, FirstRunKeepsTheDesignAndExitStoresTenValuesInOrder)
{
    QWidget Window;
    DesignedWindow(Window);
    TFormManager::ReadPlacement(&Window);
    EXPECT_EQ(Placed(Window), Designed);
    EXPECT_FALSE(std::filesystem::exists(Hive.UserConfig() / "kelbraxo" / "registry.reg"));

    Window.show();
    Settle();
    TFormManager::WritePlacement(&Window);

    const std::pair<const char*, int32_t> Expected[] = {
        {"WinFlags", 0},          {"WinShowCmd", 1},         {"WinMinPosX", -1},      {"WinMinPosY", -1},
        {"WinMaxPosX", -1},       {"WinMaxPosY", -1},        {"WinNormPosLeft", 200}, {"WinNormPosTop", 150},
        {"WinNormPosRight", 300}, {"WinNormPosBottom", 240},
    };
    const std::string Text = ReadFileBytes(Hive.UserConfig() / "kelbraxo" / "registry.reg");
    size_t Previous = 0;
    for (const auto& [Name, Value] : Expected) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(Stored(AppKey, String(Name, Name + std::strlen(Name))), Value);
        // The quotes make the whole name match, not a part of a longer one. The ASSERT below must
        // come before the order check: npos is the largest size_t and would pass as "greater than
        // Previous".
        const size_t At = Text.find(std::string("\"") + Name + "\"");
        ASSERT_NE(At, std::string::npos);
        EXPECT_GT(At, Previous);
        Previous = At;
    }
}

TEST_F(FormManagerPlacement, NormalWindowReopensWhereItWas)
{
    const QRect Before(44, 55, 333, 222);
    {
        QWidget First;
        ShowAndWait(First);
        First.resize(Before.size());
        First.move(Before.topLeft());
        // Saving before the window system has applied the move would store some earlier rectangle,
        // so the test stops here if the geometry never arrives.
        ASSERT_TRUE(WaitUntil([&] { return Placed(First) == Before; }));
        TFormManager::WritePlacement(&First);
    }

    QWidget Second;
    // Starts the second window somewhere other than Before, so that a read that did nothing would
    // be noticed.
    DesignedWindow(Second);
    TFormManager::ReadPlacement(&Second);
    ShowAndWait(Second);
    WaitUntil([&] { return Placed(Second) == Before; });
    EXPECT_EQ(Placed(Second), Before);
    EXPECT_EQ(Second.windowState(), Qt::WindowNoState);
}

TEST_F(FormManagerPlacement, MaximisedWindowReopensMaximisedAndRestoresToItsRectangle)
{
    const QRect Before(60, 50, 320, 240);
    QRect ContentsBefore;
    bool MaximisingResizes = false;
    {
        QWidget First;
        ShowAndWait(First);
        First.resize(Before.size());
        First.move(Before.topLeft());
        ASSERT_TRUE(WaitUntil([&] { return Placed(First) == Before; }));
        // Must be taken while the window is still normal; once maximised, geometry() describes the
        // maximised contents.
        ContentsBefore = First.geometry();
        First.showMaximized();
        // Without a window manager an X server leaves the size alone.
        MaximisingResizes = WaitUntil([&] { return First.isMaximized() && Placed(First) != Before; });
        // Asserted separately because the wait above also returns false when the window did
        // maximise but kept its size.
        ASSERT_TRUE(First.isMaximized());
        TFormManager::WritePlacement(&First);
    }
    EXPECT_EQ(Stored(AppKey, u"WinShowCmd"), 3);
    // The restored contents, which unlike the maximised frame's borders are the same on every window system.
    EXPECT_EQ(Stored(AppKey, u"WinNormPosLeft"), ContentsBefore.left());
    EXPECT_EQ(Stored(AppKey, u"WinNormPosTop"), ContentsBefore.top());
    // Exclusive edge again: with no borders the contents start at 60, and 60 + 320 = 380 is
    // stored.
    EXPECT_EQ(Stored(AppKey, u"WinNormPosRight"), ContentsBefore.left() + Before.width());
    EXPECT_EQ(Stored(AppKey, u"WinNormPosBottom"), ContentsBefore.top() + Before.height());

    QWidget Second;
    DesignedWindow(Second);
    TFormManager::ReadPlacement(&Second);
    ShowAndWait(Second);
    EXPECT_TRUE(Second.isMaximized());
    if (MaximisingResizes) {
        EXPECT_TRUE(WaitUntil([&] { return Placed(Second) != Before; }));
    }

    // Leaving the maximised state shows whether the normal rectangle was restored as well, not
    // just the state.
    Second.showNormal();
    WaitUntil([&] { return !Second.isMaximized() && Placed(Second) == Before; });
    EXPECT_FALSE(Second.isMaximized());
    EXPECT_EQ(Placed(Second), Before);
}

// WinShowCmd holds 1 for normal, 2 for minimised and 3 for maximised. A window minimised from
// maximised is also stored as 2, so WinFlags 2 carries the difference, and on reopening both state
// bits have to come back.
TEST_F(FormManagerPlacement, ShowStateIsStoredAndApplied)
{
    const struct
    {
        const char* Label;
        Qt::WindowStates Saved;
        int32_t ShowCmd;
        int32_t Flags;
    } Cases[] = {
        {"normal", Qt::WindowNoState, 1, 0},
        {"maximised", Qt::WindowMaximized, 3, 0},
        {"minimised", Qt::WindowMinimized, 2, 0},
        {"minimised from maximised", Qt::WindowMinimized | Qt::WindowMaximized, 2, 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        // All cases use the same key, so each gets a hive of its own to keep values from one case
        // out of the next.
        TTempHive CaseHive;
        {
            QWidget First;
            DesignedWindow(First);
            ShowAndWait(First);
            ASSERT_TRUE(WaitUntil([&] { return Placed(First) == Designed; }));
            First.setWindowState(Case.Saved);
            WaitUntil([&] { return First.windowState() == Case.Saved; });
            TFormManager::WritePlacement(&First);
        }
        EXPECT_EQ(Stored(AppKey, u"WinShowCmd"), Case.ShowCmd);
        EXPECT_EQ(Stored(AppKey, u"WinFlags"), Case.Flags);

        QWidget Second;
        // This window is deliberately not given the designed rectangle, so finding it there at the
        // end proves that it came from the stored values.
        TFormManager::ReadPlacement(&Second);
        // Plain show() instead of ShowAndWait, since a window that comes up minimised may never be
        // exposed.
        Second.show();
        WaitUntil([&] { return Second.windowState() == Case.Saved; });
        EXPECT_EQ(Second.windowState(), Case.Saved);
        Second.showNormal();
        WaitUntil([&] { return Second.windowState() == Qt::WindowNoState && Placed(Second) == Designed; });
        EXPECT_EQ(Placed(Second), Designed);
    }
}

// A key that exists without placement values differs from no key at all: the defaults replace the
// design. Each missing value is filled in on its own, so top 50 and bottom 250 alone give left 5,
// width 640 and height 250 - 50 = 200. A rectangle at 9000 keeps its 100 by 50 size and moves to
// the corner of the available area.
TEST_F(FormManagerPlacement, MissingValuesTakeTheirDefaults)
{
    const struct
    {
        const char* Label;
        TStoredValues Values;
        QRect Expected;
    } Cases[] = {
        {"key without placement values", {}, QRect(5, 5, 640, 480)},
        {"left and right missing", {{u"WinNormPosTop", 50}, {u"WinNormPosBottom", 250}}, QRect(5, 50, 640, 200)},
        {"only the rectangle",
         {{u"WinNormPosLeft", 10}, {u"WinNormPosTop", 20}, {u"WinNormPosRight", 110}, {u"WinNormPosBottom", 70}},
         QRect(10, 20, 100, 50)},
        {"rectangle on no screen comes back onto one",
         {{u"WinNormPosLeft", 9000}, {u"WinNormPosTop", 9000}, {u"WinNormPosRight", 9100}, {u"WinNormPosBottom", 9050}},
         QRect(QApplication::primaryScreen()->availableGeometry().topLeft(), QSize(100, 50))},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive CaseHive;
        Store(AppKey, Case.Values);
        QWidget Window;
        DesignedWindow(Window);
        TFormManager::ReadPlacement(&Window);
        EXPECT_EQ(Placed(Window), Case.Expected);
        // No case stores WinShowCmd, so this also checks that its default is a normal window.
        EXPECT_EQ(Window.windowState(), Qt::WindowNoState);
    }
}

// A width of 100 - 100 = 0 or 100 - 300 = -200 rejects the whole placement. WinShowCmd 3 is stored
// as well to show that the state is dropped together with the rectangle.
TEST_F(FormManagerPlacement, RectangleThatIsEmptyOrInvertedAppliesNothing)
{
    const struct
    {
        const char* Label;
        int32_t Left;
        int32_t Right;
    } Cases[] = {{"right equals left", 100, 100}, {"right left of left", 300, 100}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive CaseHive;
        Store(AppKey, {{u"WinShowCmd", 3}, {u"WinNormPosLeft", Case.Left}, {u"WinNormPosRight", Case.Right}});
        QWidget Window;
        DesignedWindow(Window);
        TFormManager::ReadPlacement(&Window);
        EXPECT_EQ(Placed(Window), Designed);
        EXPECT_EQ(Window.windowState(), Qt::WindowNoState);
    }
}

// Unlike a bad width, a bad height does not reject the placement. Heights of 100 - 100 = 0 and 40
// - 100 = -60 both become the minimum of 70, while left, top and the width of 230 - 30 = 200 are
// applied as stored. The minimum differs from the designed height of 90, so a leftover design
// would fail.
TEST_F(FormManagerPlacement, FlatOrUpsideDownRectangleTakesTheSmallestHeight)
{
    const struct
    {
        const char* Label;
        int32_t Bottom;
    } Cases[] = {{"bottom equals top", 100}, {"bottom above top", 40}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive CaseHive;
        Store(AppKey, {{u"WinShowCmd", 1},
                       {u"WinNormPosLeft", 30},
                       {u"WinNormPosTop", 100},
                       {u"WinNormPosRight", 230},
                       {u"WinNormPosBottom", Case.Bottom}});
        QWidget Window;
        DesignedWindow(Window);
        Window.setMinimumHeight(70);
        TFormManager::ReadPlacement(&Window);
        EXPECT_EQ(Placed(Window), QRect(30, 100, 200, 70));
    }
}

// Whatever was stored (another screen, another scale factor, a damaged value), the window comes up inside
// the available area with its title bar on screen, and is never made larger than that area.
TEST_F(FormManagerPlacement, RestoredWindowFitsTheScreen)
{
    const QRect Area = QApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char* Label;
        int32_t Left;
        int32_t Top;
        int32_t Right;
        int32_t Bottom;
        int32_t ShowCmd;
    } Cases[] = {
        {"huge size", 5, 5, 5 + 0x100000, 5 + 0x100000, 1},
        {"saved at twice the scale", Area.x() + Area.width() / 4, Area.y() + Area.height() / 4,
         Area.x() + Area.width() * 2, Area.y() + Area.height() * 2, 1},
        {"title bar above the screen", Area.x() + 10, Area.y() - 5000, Area.x() + 210, Area.y() - 4850, 1},
        {"hanging off the bottom right", Area.right() - 50, Area.bottom() - 20, Area.right() + 250, Area.bottom() + 180,
         1},
        {"the whole coordinate range", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1},
        {"huge and maximised", 5, 5, 5 + 0x100000, 5 + 0x100000, 3},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive CaseHive;
        Store(AppKey, {{u"WinShowCmd", Case.ShowCmd},
                       {u"WinNormPosLeft", Case.Left},
                       {u"WinNormPosTop", Case.Top},
                       {u"WinNormPosRight", Case.Right},
                       {u"WinNormPosBottom", Case.Bottom}});
        QWidget Window;
        DesignedWindow(Window);
        TFormManager::ReadPlacement(&Window);
        // Checked before showing, so the size has to be limited by ReadPlacement itself and not by
        // a window manager.
        EXPECT_LE(Window.width(), Area.width());
        EXPECT_LE(Window.height(), Area.height());

        ShowAndWait(Window);
        if (Case.ShowCmd == 3) {
            // Waits for the maximised state first so that showNormal() does not overtake it; the
            // rectangle to be checked is the one underneath.
            WaitUntil([&] { return Window.isMaximized(); });
            Window.showNormal();
        }
        // Tests the frame, not the contents, so borders and title bar have to fit as well.
        const auto Fits = [&] { return Window.windowState() == Qt::WindowNoState && Area.contains(FrameOf(Window)); };
        WaitUntil(Fits);
        const QRect Frame = FrameOf(Window);
        EXPECT_TRUE(Fits()) << "frame " << Frame.x() << "," << Frame.y() << " " << Frame.width() << "x"
                            << Frame.height();
    }
}

// Applied to a window already shown, whose frame is known, a maximised or minimised placement at the ends
// of the coordinate range is still fitted to the screen (and computed without overflow).
TEST_F(FormManagerPlacement, ShownWindowTakesAPlacementAtTheCoordinateLimits)
{
    const QRect Area = QApplication::primaryScreen()->availableGeometry();
    // The rectangle is 300 by 200 with its corner at INT32_MIN, so taking a border width off its
    // left or top edge would leave the 32-bit range. Showing the window before reading is what
    // makes real borders available.
    for (const int32_t ShowCmd : {2, 3}) {
        SCOPED_TRACE(ShowCmd);
        TTempHive CaseHive;
        Store(AppKey, {{u"WinShowCmd", ShowCmd},
                       {u"WinNormPosLeft", INT32_MIN},
                       {u"WinNormPosTop", INT32_MIN},
                       {u"WinNormPosRight", INT32_MIN + 300},
                       {u"WinNormPosBottom", INT32_MIN + 200}});
        QWidget Window;
        DesignedWindow(Window);
        ShowAndWait(Window);
        TFormManager::ReadPlacement(&Window);
        Settle();
        Window.showNormal();
        const auto Fits = [&] { return Window.windowState() == Qt::WindowNoState && Area.contains(FrameOf(Window)); };
        EXPECT_TRUE(WaitUntil(Fits));
    }
}

// A window that cannot shrink to the screen keeps its minimum size, its top-left corner on the screen.
TEST_F(FormManagerPlacement, WindowLargerThanTheScreenKeepsItsMinimumSize)
{
    const QRect Area = QApplication::primaryScreen()->availableGeometry();
    // The stored rectangle is only 200 by 100, but the minimum exceeds the area in both
    // directions, so no position can hold the whole window and only the corner can be checked.
    const QSize Minimum = Area.size() + QSize(300, 200);
    Store(AppKey, {{u"WinShowCmd", 1},
                   {u"WinNormPosLeft", Area.x() + 40},
                   {u"WinNormPosTop", Area.y() + 30},
                   {u"WinNormPosRight", Area.x() + 240},
                   {u"WinNormPosBottom", Area.y() + 130}});
    QWidget Window;
    Window.setMinimumSize(Minimum);
    TFormManager::ReadPlacement(&Window);
    EXPECT_EQ(Window.size(), Minimum);
    const QRect Frame = FrameOf(Window);
    EXPECT_TRUE(Area.contains(Frame.topLeft())) << Frame.x() << "," << Frame.y();
}

TEST_F(FormManagerPlacement, BadStoredValuesRaiseAndApplyNothing)
{
    const struct
    {
        const char* Label;
        std::function<void(TRegistry&)> Store;
        // The check sits in a function per case because EXPECT_THROW needs the exception type at
        // compile time: out_of_range for negative numbers, ERegistryException for a value of the
        // wrong type.
        std::function<void(QWidget&)> Read;
    } Cases[] = {
        {"negative flags", [](TRegistry& R) { R.WriteInteger(u"WinFlags", -1); },
         [](QWidget& W) { EXPECT_THROW(TFormManager::ReadPlacement(&W), std::out_of_range); }},
        {"negative show command", [](TRegistry& R) { R.WriteInteger(u"WinShowCmd", INT32_MIN); },
         [](QWidget& W) { EXPECT_THROW(TFormManager::ReadPlacement(&W), std::out_of_range); }},
        {"text where a number belongs", [](TRegistry& R) { R.WriteString(u"WinNormPosTop", u"5"); },
         [](QWidget& W) { EXPECT_THROW(TFormManager::ReadPlacement(&W), ERegistryException); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive CaseHive;
        {
            TRegistry Registry(KEY_WRITE);
            ASSERT_TRUE(Registry.OpenKey(AppKey, true));
            // A valid value next to the bad one: if values were applied as they were read, the
            // window could already have moved before the exception.
            Registry.WriteInteger(u"WinNormPosLeft", 10);
            Case.Store(Registry);
        }
        QWidget Window;
        DesignedWindow(Window);
        Case.Read(Window);
        EXPECT_EQ(Placed(Window), Designed);
    }
}

// With AppRegistryKey cleared, reading must leave the designed rectangle alone and writing must
// store nothing, which INT32_MIN from Stored confirms.
TEST_F(FormManagerPlacement, EmptyApplicationKeyTouchesNothing)
{
    Store(u"", {{u"WinNormPosLeft", 10}, {u"WinNormPosRight", 20}});
    AppRegistryKey.clear();
    QWidget Window;
    DesignedWindow(Window);
    TFormManager::ReadPlacement(&Window);
    EXPECT_EQ(Placed(Window), Designed);
    TFormManager::WritePlacement(&Window);
    EXPECT_EQ(Stored(u"", u"WinShowCmd"), INT32_MIN);
}

// The sub-key is appended to the application key with a backslash, and the application key itself
// must stay without placement values, so several forms can keep separate placements. The first
// window is never shown, so its position is stored as set, without borders.
TEST_F(FormManagerPlacement, ExFormsKeepTheirPlacementInASubKey)
{
    const String SubKey = u"Editor\\Main";
    QWidget First;
    First.resize(210, 160);
    First.move(70, 80);
    TFormManager::WritePlacementEx(SubKey, &First);
    EXPECT_EQ(Stored(AppKey + u"\\" + SubKey, u"WinNormPosLeft"), 70);
    EXPECT_EQ(Stored(AppKey, u"WinNormPosLeft"), INT32_MIN);

    QWidget Second;
    DesignedWindow(Second);
    TFormManager::ReadPlacementEx(SubKey, &Second);
    EXPECT_EQ(Placed(Second), QRect(70, 80, 210, 160));
}

} // namespace
