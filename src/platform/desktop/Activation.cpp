/*
 * Carries an activation token through one environment variable, which is both where the token is
 * taken from and where it is offered again.
 */
#include "platform/desktop/Activation.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

namespace {
constexpr const char* TokenVariable = "XDG_ACTIVATION_TOKEN";
}

std::string TakeLaunchActivationToken()
{
    const char* Value = std::getenv(TokenVariable);
    // Copied before unsetenv, which may invalidate the pointer that getenv returned.
    std::string Token = Value ? Value : "";
    unsetenv(TokenVariable);
    return Token;
}

void OfferActivationToken(const std::string& Token)
{
    if (!Token.empty())
        setenv(TokenVariable, Token.c_str(), 1);
}

bool CanActivateWindows()
{
    const QWindow* Focus = QGuiApplication::focusWindow();
    return Focus == nullptr || Focus->handle() != nullptr;
}
