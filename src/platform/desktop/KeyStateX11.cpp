#include "platform/desktop/KeyStateX11.h"

#include <QGuiApplication>
#include <array>
#include <chrono>
#include <memory>

#include "platform/desktop/KeyStateFilter.h"
#include "platform/keystate/KeyState.h"

// After Qt: Xlib's macros (None, Bool, KeyPress, ...) would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Long enough that asking after every block costs nothing, short enough that a press is seen at once.
constexpr std::chrono::milliseconds CacheTime{5};

class TX11KeyState
{
public:
    TX11KeyState(Display* ADisplay) : FDisplay(ADisplay), FEscape(XKeysymToKeycode(ADisplay, XK_Escape)) {}

    bool IsDown(int VirtualKey)
    {
        if (VirtualKey != VK_ESCAPE || FEscape == 0)
            return false;
        // The keyboard is shared with every other program: a key counts only while one of ours is active.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            return false;
        const auto Now = std::chrono::steady_clock::now();
        if (!FValid || Now - FQueried >= CacheTime) {
            XQueryKeymap(FDisplay, FKeys.data());
            FQueried = Now;
            FValid = true;
        }
        return (FKeys[FEscape / 8] >> (FEscape % 8)) & 1;
    }

private:
    Display* FDisplay;
    unsigned FEscape;
    std::array<char, 32> FKeys{};
    std::chrono::steady_clock::time_point FQueried;
    bool FValid = false;
};

Display* QtDisplay()
{
    auto* App = qGuiApp;
    if (!App || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* X11 = App->nativeInterface<QNativeInterface::QX11Application>();
    return X11 ? X11->display() : nullptr;
}

} // namespace

void InstallDesktopKeyState()
{
    if (Display* X11Display = QtDisplay()) {
        auto State = std::make_shared<TX11KeyState>(X11Display);
        SetKeyStateSource([State](int VirtualKey) { return State->IsDown(VirtualKey); });
        return;
    }
    SetKeyStateSource(InstallKeyStateFilter());
}
