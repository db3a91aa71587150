// A language resource library for tests. FIXTURE_PREFIX marks the texts of each language; the
// numbers from 2000 on answer the odd counts a library may give.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Copies at most BufSize code units and returns how many were copied. It adds no terminating zero,
// so the caller has to go by the count. BufSize must not be negative, since the cast to
// std::size_t would turn it into a huge limit.
std::int32_t Put(std::u16string_view Text, char16_t* Buffer, std::int32_t BufSize)
{
    const auto Count = static_cast<std::int32_t>(std::min<std::size_t>(Text.size(), static_cast<std::size_t>(BufSize)));
    std::copy_n(Text.data(), Count, Buffer);
    return Count;
}

void FillPattern(char16_t* Buffer, std::int32_t BufSize)
{
    // The letters repeat after z, so index 26 is 'a' again and a test can work out the expected
    // text for any length.
    for (std::int32_t I = 0; I < BufSize; ++I)
        Buffer[I] = static_cast<char16_t>(u'a' + I % 26);
}

std::int32_t Prefixed(std::u16string_view Text, char16_t* Buffer, std::int32_t BufSize)
{
    std::u16string Full(FIXTURE_PREFIX);
    Full += Text;
    return Put(Full, Buffer, BufSize);
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t GetResStr(std::int32_t ResID, char16_t* Buffer,
                                                                         std::int32_t BufSize)
{
    switch (ResID) {
    case 10:
        return Prefixed(u"Caption", Buffer, BufSize);
    case 100:
        return Prefixed(u"Item 100", Buffer, BufSize);
    case 102:
        return Prefixed(u"Item 102", Buffer, BufSize);
    case 500:
    case 501:
    case 502:
        return Prefixed(u"Line " + std::u16string(1, static_cast<char16_t>(u'0' + ResID - 500)), Buffer, BufSize);
    case 1001:
        return Prefixed(u"Button", Buffer, BufSize);
    case 1002:
        return Prefixed(u"Open|Open a file", Buffer, BufSize);
    case 1003:
        return Prefixed(u"Open", Buffer, BufSize);
    case 1004:
        return Prefixed(u"Open|Open|all", Buffer, BufSize);
    case 2000:
        // Writes text although the count is 0, so a reader that ignores the count would show
        // "ignored".
        Put(u"ignored", Buffer, BufSize);
        return 0;
    case 2001:
        Put(u"ignored", Buffer, BufSize);
        return -1;
    case 2002:
        FillPattern(Buffer, BufSize);
        return BufSize;
    case 2003:
        FillPattern(Buffer, BufSize);
        // The count is fixed and ignores BufSize: with a capacity of 4096 it claims 904 units more
        // than were filled.
        return 5000;
    case 2004:
        // The explicit length keeps the zero and the B; without it the view would end after A.
        return Put(std::u16string_view(u"A\0B", 3), Buffer, BufSize);
    case 2005:
        // Claims more than it wrote.
        Put(u"ab", Buffer, BufSize);
        return 5;
    case 2006: {
        // Reports the capacity it was given, as text.
        std::u16string Digits;
        // Takes the lowest digit first and puts each one in front: 4096 grows as 6, 96, 096, 4096.
        for (std::int32_t Rest = BufSize; Rest > 0; Rest /= 10)
            Digits.insert(Digits.begin(), static_cast<char16_t>(u'0' + Rest % 10));
        return Put(Digits, Buffer, BufSize);
    }
    default:
        return 0;
    }
}
