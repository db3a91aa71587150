#include "platform/dynlib/OwnStrings.h"

#include <array>
#include <utility>

namespace {

// Number and text of each entry; add entries here when the program gains texts of its own.
constexpr std::array<std::pair<unsigned, const char16_t*>, 0> OwnStringTable{};

} // namespace

String LoadStringW(unsigned Ident)
{
    for (const auto& [Number, Text] : OwnStringTable) {
        if (Number == Ident)
            return Text;
    }
    return {};
}
