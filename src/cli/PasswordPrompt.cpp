#include "cli/PasswordPrompt.h"

#include "platform/memory/SecureWipe.h"
#include "platform/terminal/Terminal.h"
#include "util/AnsiCodePage.h"
#include "util/Unicode.h"
#include "util/Utils.h"

namespace {

// Wipes the raw bytes whichever way the function is left.
class TSecretBytes
{
public:
    TSecretBytes() = default;
    ~TSecretBytes() { WipeSecret(FBytes); }
    TSecretBytes(const TSecretBytes&) = delete;
    TSecretBytes& operator=(const TSecretBytes&) = delete;

    std::string& Bytes() { return FBytes; }

private:
    std::string FBytes;
};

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
        return "the password is too long";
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

TPasswordOutcome ObtainPassword(bool FromStandardInput, bool ForEncryption, bool AnyCharacter)
{
    const bool Typed = FromStandardInput && StandardInputIsTerminal();
    TSecretBytes First;
    TLineReadResult Read = ReadPassword(FromStandardInput, Typed, "Password: ", First.Bytes());
    if (Read == lrInterrupted)
        return Interrupted();
    if (Read != lrOk)
        return Refused(ReadFailure(Read, FromStandardInput));

    if (ForEncryption && !FromStandardInput) {
        TSecretBytes Second;
        Read = ReadPassword(FromStandardInput, Typed, "Repeat password: ", Second.Bytes());
        if (Read == lrInterrupted)
            return Interrupted();
        if (Read != lrOk)
            return Refused(ReadFailure(Read, FromStandardInput));
        if (First.Bytes() != Second.Bytes())
            return Refused("the two passwords differ");
    }

    if (ForEncryption && !IsValidUtf8(First.Bytes()))
        return Refused("the password is not valid UTF-8 text");

    TPasswordOutcome Outcome;
    Outcome.Password = Utf8ToString(First.Bytes());
    if (IsBlank(Outcome.Password)) {
        WipeSecret(Outcome.Password);
        return Refused("the password is empty");
    }
    if (ForEncryption && !AnyCharacter && !PasswordFitsAnsiCodePage(Outcome.Password)) {
        WipeSecret(Outcome.Password);
        return Refused("the password has characters outside Windows-1252, which the container key cannot hold; "
                       "choose another password");
    }
    Outcome.Status = psOk;
    return Outcome;
}
