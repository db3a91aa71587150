// A library that loads but lacks the resource-string export.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t GetResString(std::int32_t ResID)
{
    return ResID;
}
