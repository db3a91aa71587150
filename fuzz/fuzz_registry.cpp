// Reads arbitrary bytes as a hive file; whatever parses must write back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/registry/RegistryHive.h"
#include "platform/registry/RegistryText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    const auto Hive = ParseHive(Text, "HKEY_CURRENT_USER");
    if (!Hive)
        return 0;
    const std::string Written = SerializeHive(*Hive, "HKEY_CURRENT_USER");
    const auto Again = ParseHive(Written, "HKEY_CURRENT_USER");
    if (!Again || SerializeHive(*Again, "HKEY_CURRENT_USER") != Written)
        __builtin_trap();
    return 0;
}
