// The English language resource library. The forms of this program carry their English texts as
// designed and ask for no number, so this library knows none: every number yields no string.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t GetResStr(std::int32_t ResID, char16_t* Buffer,
                                                                         std::int32_t BufSize)
{
    (void)ResID;
    (void)Buffer;
    (void)BufSize;
    return 0;
}
