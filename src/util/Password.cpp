#include "util/Password.h"

#include <algorithm>

#include "platform/memory/SecureWipe.h"

namespace {

// Beyond the string's small buffer, so that a text is always on the heap.
constexpr std::size_t LeastRoom = 32;

void WipeRoom(String& Text)
{
    SecureWipe(Text.data(), Text.capacity() * sizeof(char16_t));
    Text.clear();
}

} // namespace

TPassword::TPassword() = default;

TPassword::TPassword(const TPassword& Other) : TPassword()
{
    Assign(Other.FText);
}

// An empty string holds nothing, wherever its room is.
TPassword::TPassword(TPassword&& Other) noexcept
{
    FText.swap(Other.FText);
}

TPassword& TPassword::operator=(const TPassword& Other)
{
    if (this != &Other)
        Assign(Other.FText);
    return *this;
}

TPassword& TPassword::operator=(TPassword&& Other) noexcept
{
    if (this != &Other) {
        FText.swap(Other.FText);
        Other.clear();
    }
    return *this;
}

TPassword::~TPassword()
{
    WipeRoom(FText);
}

void TPassword::clear()
{
    WipeRoom(FText);
}

void TPassword::Take(String& Typed)
{
    Assign(Typed);
    WipeRoom(Typed);
}

void TPassword::Assign(std::u16string_view Text)
{
    if (Text.data() == FText.data())
        return;
    if (Text.size() > FText.capacity() || FText.capacity() < LeastRoom) {
        // Grown in a room of its own, so that the old one is wiped before it goes.
        String Larger;
        Larger.reserve(std::max(Text.size(), LeastRoom));
        Larger.assign(Text);
        WipeRoom(FText);
        FText.swap(Larger);
        return;
    }
    WipeRoom(FText);
    FText.assign(Text);
}
