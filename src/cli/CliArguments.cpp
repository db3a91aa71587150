#include "cli/CliArguments.h"

namespace {

TCliParseResult Failure(std::string Error)
{
    TCliParseResult Result;
    Result.Error = std::move(Error);
    return Result;
}

TCliParseResult Only(TCliCommand Command)
{
    TCliParseResult Result;
    Result.Ok = true;
    Result.Arguments.Command = Command;
    return Result;
}

TCliParseResult Success(TCliArguments Arguments)
{
    TCliParseResult Result;
    Result.Ok = true;
    Result.Arguments = std::move(Arguments);
    return Result;
}

} // namespace

TCliParseResult ParseCliArguments(const std::vector<std::string>& Args)
{
    for (const std::string& Arg : Args) {
        if (Arg == "--")
            break;
        if (Arg == "--help" || Arg == "-h")
            return Only(ccHelp);
        if (Arg == "--version")
            return Only(ccVersion);
    }

    TCliArguments Parsed;
    bool OptionsEnded = false;
    for (const std::string& Arg : Args) {
        if (!OptionsEnded && Arg == "--") {
            OptionsEnded = true;
        } else if (!OptionsEnded && Arg == "--delete") {
            Parsed.DeleteAfterEncrypt = true;
        } else if (!OptionsEnded && Arg == "--raw") {
            Parsed.Raw = true;
        } else if (!OptionsEnded && Arg == "--password-stdin") {
            Parsed.PasswordFromStdin = true;
        } else if (!OptionsEnded && Arg.size() > 1 && Arg[0] == '-') {
            return Failure("unknown option '" + Arg + "'");
        } else if (Parsed.Command == ccNone) {
            if (Arg == "encrypt")
                Parsed.Command = ccEncrypt;
            else if (Arg == "decrypt")
                Parsed.Command = ccDecrypt;
            else
                return Failure("unknown command '" + Arg + "' (expected encrypt or decrypt)");
        } else {
            Parsed.Files.push_back(Arg);
        }
    }

    switch (Parsed.Command) {
    case ccNone:
        return Failure("no command given (expected encrypt or decrypt)");
    case ccEncrypt:
        if (Parsed.Raw)
            return Failure("--raw applies to decrypt only");
        if (Parsed.Files.empty())
            return Failure("encrypt needs at least one file");
        break;
    case ccDecrypt:
        if (Parsed.DeleteAfterEncrypt)
            return Failure("--delete applies to encrypt only");
        if (Parsed.Files.size() != 1)
            return Failure("decrypt takes exactly one file");
        break;
    default:
        break;
    }
    return Success(std::move(Parsed));
}

std::string CliUsageText()
{
    return "Usage: kelbraxo-cli encrypt [--delete] [--password-stdin] FILE...\n"
           "       kelbraxo-cli decrypt [--raw] [--password-stdin] FILE\n"
           "       kelbraxo-cli --help | --version\n"
           "\n"
           "Protects text files with a password (AES-128).\n"
           "\n"
           "  encrypt           write each FILE's container beside it, its extension replaced by .vyk\n"
           "  decrypt           print the text of the container FILE on standard output as UTF-8;\n"
           "                    nothing is written to disk\n"
           "  --raw             decrypt: print the bytes exactly as they were encrypted (byte-order mark,\n"
           "                    line ends and encoding untouched), so that redirecting them into a file\n"
           "                    gives back the original\n"
           "  --delete          delete each text file once its container is safely on disk\n"
           "  --password-stdin  take the password from the first line of standard input instead of\n"
           "                    asking on the terminal\n"
           "  -h, --help        show this help\n"
           "  --version         show the version\n"
           "\n"
           "Exit status: 0 when every file succeeded, 1 when any failed, 2 for a wrong command line,\n"
           "128 + signal number when interrupted (130 for Ctrl-C).\n";
}
