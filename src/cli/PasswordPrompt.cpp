/*
 * Obtains one password from a password file, standard input or the terminal, and checks it against
 * what its use allows. ObtainPassword leads the way: ReadPassword picks the input, ReadFailure
 * words a failed read, and the checks follow on the text. The source object lives across calls, so
 * a second password continues where the first one stopped reading.
 */
#include "cli/PasswordPrompt.h"

#include "platform/memory/SecureWipe.h"
#include "platform/terminal/InputFiles.h"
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
std::string ReadFailure(TLineReadResult Read, bool FromStandardInput, bool FromFile)
{
    switch (Read) {
    // Neither needs words: ObtainPassword answers an interruption before it asks for them.
    case lrOk:
    case lrInterrupted:
        return {};
    case lrNoTerminal:
        return "no terminal to ask for the password (use --password-stdin)";
    case lrEndOfInput:
        return FromFile            ? "no password in the password file"
               : FromStandardInput ? "no password on standard input"
                                   : "no password entered";
    case lrTooLong:
        return "the password is too long (at most " + std::to_string(MaxSecretLineBytes) + " bytes)";
    case lrFailed:
        break;
    }
    return FromFile            ? "cannot read the password file"
           : FromStandardInput ? "cannot read the password from standard input"
                               : "cannot read the password";
}

// One line from where the password comes. Typed at a terminal it is not shown, standard input included.
TLineReadResult ReadPassword(TPasswordSource& Source, bool Typed, const std::string& Prompt, std::string& Line)
{
    // The file comes first, so it wins if standard input was chosen as well. The prompt is used
    // only for the terminal.
    if (Source.FromFile())
        return Source.File()->ReadLine(Line);
    if (!Source.FromStandardInput())
        return ReadSecretFromTerminal(Prompt, Line);
    return Typed ? ReadSecretFromStandardInput(Line) : ReadLineFromStandardInput(Line);
}

} // namespace

TPasswordSource::TPasswordSource(bool FromStandardInput, const std::optional<std::filesystem::path>& File)
    : FStandardInput(FromStandardInput), FFile(File ? std::make_unique<TLineFile>(*File) : nullptr)
{
}

// Defined here because the header only declares TLineFile, and unique_ptr needs the complete type
// to delete it.
TPasswordSource::~TPasswordSource() = default;

bool TPasswordSource::Ready() const
{
    return FFile == nullptr || FFile->Opened();
}

TPasswordOutcome ObtainPassword(TPasswordSource& Source, TPasswordUse Use)
{
    const bool ForEncryption = Use != puRead;
    const bool New = Use == puNewPassword;
    // Unlike the source's method of the same name, this is also true for a password file: it means
    // that nobody is prompted.
    const bool FromStandardInput = Source.FromStandardInput() || Source.FromFile();
    const bool Typed = Source.FromStandardInput() && StandardInputIsTerminal();
    if (!Source.Ready())
        return Refused("cannot open the password file");
    TWiped<std::string> First;
    TLineReadResult Read = ReadPassword(Source, Typed, New ? "New password: " : "Password: ", First.Value());
    if (Read == lrInterrupted)
        return Interrupted();
    if (Read != lrOk)
        return Refused(ReadFailure(Read, Source.FromStandardInput(), Source.FromFile()));

    // Only a prompted password is repeated. From a file or standard input, a second read would use
    // up the line meant for the next password.
    if (ForEncryption && !FromStandardInput) {
        TWiped<std::string> Second;
        Read = ReadPassword(Source, Typed, New ? "Repeat new password: " : "Repeat password: ", Second.Value());
        if (Read == lrInterrupted)
            return Interrupted();
        if (Read != lrOk)
            return Refused(ReadFailure(Read, Source.FromStandardInput(), Source.FromFile()));
        if (First.Value() != Second.Value())
            return Refused("the two passwords differ");
    }

    // When reading, such input is let through to the conversion below.
    if (ForEncryption && !IsValidUtf8(First.Value()))
        return Refused("the password is not valid UTF-8 text");

    TPasswordOutcome Outcome;
    String Text = Utf8ToString(First.Value());
    Outcome.Password.Take(Text);
    if (IsBlank(Outcome.Password))
        return Refused("the password is empty");
    // Only original containers have this limit; the new password of an upgrade is not held to it.
    if (Use == puWriteFormat1 && !PasswordFitsAnsiCodePage(Outcome.Password))
        return Refused("the password has characters outside Windows-1252, which the container key cannot hold; "
                       "choose another password");
    // The status starts as psRefused, so success has to be set explicitly.
    Outcome.Status = psOk;
    return Outcome;
}
