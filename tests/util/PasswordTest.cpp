// The password type: the text reads as it was given, and every room that held it is wiped once the text
// leaves it, whichever way it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "util/Password.h"

namespace {

const String Long = u"a password of some length, on the heap";

// Whether Count units from Room are all zero. The room stays owned by the string that is looked at.
bool Wiped(const char16_t* Room, std::size_t Count)
{
    return std::all_of(Room, Room + Count, [](char16_t Unit) { return Unit == 0; });
}

bool InsideObject(const void* Address, const TPassword& Password)
{
    const auto* Begin = reinterpret_cast<const uint8_t*>(&Password);
    const auto* At = static_cast<const uint8_t*>(Address);
    return At >= Begin && At < Begin + sizeof Password;
}

// What is left in the room the password holds afterwards: nothing beyond its text. Where the room stays
// the same, that is the room that held the long text.
TEST(Password, EveryWayOutOfARoomWipesIt)
{
    struct TCase
    {
        const char* Name;
        void (*Leave)(TPassword& Password);
        const char16_t* Left;
        bool SameRoom;
    };
    const TCase Cases[] = {
        {"clear", [](TPassword& Password) { Password.clear(); }, u"", true},
        {"a shorter text",
         [](TPassword& Password) {
             const TPassword Short(u"x");
             Password = Short;
         },
         u"x", true},
        {"moved away", [](TPassword& Password) { const TPassword Taken(std::move(Password)); }, u"", false},
        {"moved over",
         [](TPassword& Password) {
             TPassword Other(u"other text");
             Other = std::move(Password);
         },
         u"", false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPassword Password(Long);
        const char16_t* Room = Password.Text().data();
        Case.Leave(Password);
        const String& Now = Password.Text();
        EXPECT_EQ(Now, Case.Left);
        EXPECT_EQ(Now.data() == Room, Case.SameRoom);
        if (Now.capacity() > String().capacity()) {
            EXPECT_TRUE(Wiped(Now.data() + Now.size(), Now.capacity() - Now.size()));
        }
    }
}

TEST(Password, TakeWipesTheTextWhereItCameFrom)
{
    String Typed = Long;
    const char16_t* Room = Typed.data();
    const std::size_t Capacity = Typed.capacity();
    TPassword Password;
    Password.Take(Typed);
    EXPECT_EQ(Password, Long);
    EXPECT_TRUE(Typed.empty());
    EXPECT_EQ(Typed.data(), Room);
    EXPECT_TRUE(Wiped(Room, Capacity));
}

TEST(Password, ValueSemanticsOfTheStringItReplaces)
{
    TPassword Empty;
    EXPECT_TRUE(Empty.empty());
    const TPassword Given(u"geheim");
    TPassword Copy = Given;
    EXPECT_EQ(Copy, Given);
    EXPECT_EQ(static_cast<const String&>(Copy), u"geheim");
    Copy = Long;
    EXPECT_EQ(Copy.Text(), Long);
    EXPECT_NE(Copy, Given);
    Copy = static_cast<const TPassword&>(Copy);
    EXPECT_EQ(Copy.Text(), Long);
    TPassword Moved(std::move(Copy));
    EXPECT_EQ(Moved.Text(), Long);
    EXPECT_TRUE(Copy.empty());
}

// A short text in a string's own small buffer would be copied wherever the string moves, a stack
// included; the password keeps even one character on the heap.
TEST(Password, EvenAShortTextLivesOutsideTheObject)
{
    for (const char16_t* Text : {u"a", u"abcdefg", u"abcdefgh"}) {
        SCOPED_TRACE(testing::PrintToString(String(Text)));
        const TPassword Password(Text);
        EXPECT_FALSE(InsideObject(Password.Text().data(), Password));
        TPassword Assigned;
        Assigned = Password;
        EXPECT_FALSE(InsideObject(Assigned.Text().data(), Assigned));
    }
}

} // namespace
