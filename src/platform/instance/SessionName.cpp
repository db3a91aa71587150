#include "platform/instance/SessionName.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Long enough for any display name in use, short enough that the socket's path stays far below the
// 108 bytes a local socket's name may have.
constexpr std::size_t MaxKeyLength = 40;

std::string_view Variable(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value ? std::string_view(Value) : std::string_view();
}

bool IsPlain(char Byte)
{
    return (Byte >= 'a' && Byte <= 'z') || (Byte >= 'A' && Byte <= 'Z') || (Byte >= '0' && Byte <= '9') ||
           Byte == '.' || Byte == '_' || Byte == ':' || Byte == '-';
}

std::string Escaped(std::string_view Text)
{
    std::string Result;
    for (const char Byte : Text) {
        if (IsPlain(Byte)) {
            Result += Byte;
            continue;
        }
        char Code[4];
        std::snprintf(Code, sizeof Code, "%%%02X", static_cast<unsigned>(static_cast<unsigned char>(Byte)));
        Result += Code;
    }
    return Result;
}

// FNV-1a, 64 bits: stable across versions and machines, which is all a name needs.
std::string Hashed(std::string_view Text)
{
    uint64_t Hash = 14695981039346656037ull;
    for (const char Byte : Text) {
        Hash ^= static_cast<unsigned char>(Byte);
        Hash *= 1099511628211ull;
    }
    char Hex[20];
    std::snprintf(Hex, sizeof Hex, "h%016llx", static_cast<unsigned long long>(Hash));
    return Hex;
}

// ":1", ":1.0", "unix:1" and "unix:1.0" all name display 1 of this machine.
std::string_view DisplayWithoutScreen(std::string_view Display)
{
    if (Display.starts_with("unix:"))
        Display.remove_prefix(4);
    const auto Colon = Display.rfind(':');
    if (Colon == std::string_view::npos)
        return Display;
    const auto Dot = Display.find('.', Colon);
    return Dot == std::string_view::npos ? Display : Display.substr(0, Dot);
}

std::string SessionText()
{
    if (const auto Wayland = Variable("WAYLAND_DISPLAY"); !Wayland.empty())
        return std::string(Wayland);
    if (const auto Display = DisplayWithoutScreen(Variable("DISPLAY")); !Display.empty())
        return std::string(Display);
    if (const auto Session = Variable("XDG_SESSION_ID"); !Session.empty())
        return "session-" + std::string(Session);
    return {};
}

} // namespace

std::string GraphicalSessionKey()
{
    const std::string Text = SessionText();
    std::string Key = Escaped(Text);
    return Key.size() <= MaxKeyLength ? Key : Hashed(Text);
}

std::string SessionInstanceName(const std::string& Name)
{
    const std::string Key = GraphicalSessionKey();
    return Key.empty() ? Name : Name + "@" + Key;
}
