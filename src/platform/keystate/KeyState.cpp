#include "platform/keystate/KeyState.h"

#include <utility>

namespace {

TKeyStateSource& CurrentSource()
{
    static TKeyStateSource Source;
    return Source;
}

} // namespace

// Asked after every cipher block, so it stays a single indirect call.
bool IsKeyDown(int VirtualKey)
{
    const TKeyStateSource& Source = CurrentSource();
    return Source ? Source(VirtualKey) : false;
}

TKeyStateSource SetKeyStateSource(TKeyStateSource Source)
{
    return std::exchange(CurrentSource(), std::move(Source));
}

const TKeyStateSource& CurrentKeyStateSource()
{
    return CurrentSource();
}
