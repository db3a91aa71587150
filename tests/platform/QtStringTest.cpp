#include <gtest/gtest.h>

#include <string_view>

#include "platform/desktop/QtString.h"

namespace {

// Text goes to Qt and back unit for unit, from a wiped buffer (a locked note, a note being saved) or
// from a String:
// a leading U+FEFF or U+FFFE is text there, not a byte-order mark, and nothing stops at a NUL or a
// lone surrogate.
TEST(QtString, UnitsGoToQtAndBackUnchanged)
{
    const std::u16string_view Cases[] = {
        u"",
        u"Notiz",
        u"\uFEFFerste Zeile",
        u"\uFFFEvertauscht?",
        std::u16string_view(u"a\0b", 3),
        std::u16string_view(u"\xD800 allein", 8),
        u"\r\n\u2028\u00FC",
    };
    for (const std::u16string_view Units : Cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(Units)));
        const QString Text = QStringFromUnits(Units);
        ASSERT_EQ(static_cast<std::size_t>(Text.size()), Units.size());
        EXPECT_EQ(QStringUnits(Text), Units);
        EXPECT_EQ(FromQString(Text), String(Units));
        // The same for the program's own strings, such as a password that begins with U+FEFF.
        EXPECT_EQ(FromQString(ToQString(String(Units))), String(Units));
    }
}

} // namespace
