/*
 * Checks the helpers that load, store and append integers and UTF-16 text with the lowest byte
 * first. Expected bytes are written out in full, so the results do not depend on the byte order of
 * the machine.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "util/LittleEndian.h"

namespace {

TEST(LittleEndian, IntegersMatchTheirBytesLowestFirst)
{
    // All bytes differ, so a misplaced one shows: the 16-bit load takes 01 02 and gives 0x0201.
    const std::vector<uint8_t> Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(LoadLittleEndian<uint16_t>(Bytes.data()), 0x0201u);
    EXPECT_EQ(LoadLittleEndian<uint32_t>(Bytes.data()), 0x04030201u);
    EXPECT_EQ(LoadLittleEndian<uint64_t>(Bytes.data()), 0x8807060504030201u);
    // Bytes with the top bit set stay unsigned when the buffer holds char.
    const std::string Chars("\xFF\xFE\x80\x7F", 4);
    EXPECT_EQ(LoadLittleEndian<uint32_t>(Chars.data()), 0x7F80FEFFu);

    uint8_t Stored[8] = {};
    StoreLittleEndian(Stored, uint64_t{0x8807060504030201u});
    EXPECT_EQ(std::vector<uint8_t>(Stored, Stored + 8), Bytes);
    // The byte already present must survive the append.
    std::vector<uint8_t> Appended{0xAA};
    AppendLittleEndian(Appended, uint32_t{0x04030201u});
    EXPECT_EQ(Appended, (std::vector<uint8_t>{0xAA, 0x01, 0x02, 0x03, 0x04}));
    std::string AppendedChars;
    AppendLittleEndian(AppendedChars, uint16_t{0xFEFF});
    EXPECT_EQ(AppendedChars, std::string("\xFF\xFE", 2));
}

TEST(LittleEndian, Utf16TextRoundTripsThroughItsBytes)
{
    const String Text = u"A\u00E4\u20AC\U0001F600";
    // U+1F600 is the pair D83D DE00, stored as 3D D8 00 DE.
    const std::vector<uint8_t> Bytes{0x41, 0x00, 0xE4, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE};
    std::vector<uint8_t> Written;
    AppendUtf16LittleEndian(Written, Text);
    EXPECT_EQ(Written, Bytes);
    // The length counts UTF-16 units, here 10 / 2 = 5.
    EXPECT_EQ(LoadUtf16LittleEndian(Bytes.data(), Bytes.size() / 2), Text);
}

} // namespace
