#include "cli/PasswordPrompt.h"

#include "platform/memory/SecureWipe.h"
#include "platform/terminal/Terminal.h"
#include "util/AnsiCodePage.h"
#include "util/SecretBytes.h"
#include "util/Unicode.h"
#include "util/Utils.h"

namespace {

TPasswordOutcome Refused(std::string Error)
{
    TPasswordOutcome Outcome;
    Outcome.Status = psRefused;
    Outcome.Error = std::move(Error);
    return Outcome;
}

TPasswordOutcome Interrupted()
{
    TPasswordOutcome Outcome;
    Outcome.Status = psInterrupted;
    return Outcome;
}

// Words for a read that did not give a line; empty for lrOk.
std::string ReadFailure(TLineReadResult Read, bool FromStandardInput)
{
    switch (Read) {
    case lrOk:
    case lrInterrupted:
        return {};
    case lrNoTerminal:
        return "no terminal to ask for the password (use --password-stdin)";
    case lrEndOfInput:
        return FromStandardInput ? "no password on standard input" : "no password entered";
    case lrTooLong:
        return "the password is too long (at most " + std::to_string(MaxSecretLineBytes) + " bytes)";
    case lrFailed:
        break;
    }
    return FromStandardInput ? "cannot read the password from standard input" : "cannot read the password";
}

// One line from where the password comes. Typed at a terminal it is not shown, standard input included.
TLineReadResult ReadPassword(bool FromStandardInput, bool Typed, const std::string& Prompt, std::string& Line)
{
    if (!FromStandardInput)
        return ReadSecretFromTerminal(Prompt, Line);
    return Typed ? ReadSecretFromStandardInput(Line) : ReadLineFromStandardInput(Line);
}

} // namespace

TPasswordOutcome ObtainPassword(bool FromStandardInput, TPasswordUse Use)
{
    const bool ForEncryption = Use != puRead;
    const bool New = Use == puNewPassword;
    const bool Typed = FromStandardInput && StandardInputIsTerminal();
    TWiped<std::string> First;
    TLineReadResult Read = ReadPassword(FromStandardInput, Typed, New ? "New password: " : "Password: ", First.Value());
    if (Read == lrInterrupted)
        return Interrupted();
    if (Read != lrOk)
        return Refused(ReadFailure(Read, FromStandardInput));

    if (ForEncryption && !FromStandardInput) {
        TWiped<std::string> Second;
        Read =
            ReadPassword(FromStandardInput, Typed, New ? "Repeat new password: " : "Repeat password: ", Second.Value());
        if (Read == lrInterrupted)
            return Interrupted();
        if (Read != lrOk)
            return Refused(ReadFailure(Read, FromStandardInput));
        if (First.Value() != Second.Value())
            return Refused("the two passwords differ");
    }

    if (ForEncryption && !IsValidUtf8(First.Value()))
        return Refused("the password is not valid UTF-8 text");

    TPasswordOutcome Outcome;
    Outcome.Password = Utf8ToString(First.Value());
    if (IsBlank(Outcome.Password)) {
        WipeSecret(Outcome.Password);
        return Refused("the password is empty");
    }
    if (Use == puWriteFormat1 && !PasswordFitsAnsiCodePage(Outcome.Password)) {
        WipeSecret(Outcome.Password);
        return Refused("the password has characters outside Windows-1252, which the container key cannot hold; "
                       "choose another password");
    }
    Outcome.Status = psOk;
    return Outcome;
}
