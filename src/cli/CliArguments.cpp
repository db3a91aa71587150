#include "cli/CliArguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// The usage lines list every command with its own options, the way the commands are actually typed.
class TCliFormatter : public CLI::Formatter
{
public:
    std::string make_usage(const CLI::App* App, std::string) const override
    {
        std::string Usage;
        for (const CLI::App* Command : App->get_subcommands({})) {
            Usage += (Usage.empty() ? "Usage: " : "       ") + std::string(CliProgramName) + " " + Command->get_name();
            for (const CLI::Option* Option : Command->get_options()) {
                if (Option == Command->get_help_ptr() || Option->get_group().empty())
                    continue;
                if (Option->get_positional())
                    Usage += " " + Option->get_name() + (Option->get_items_expected_max() > 1 ? "..." : "");
                else
                    Usage += " [" + Option->get_name() +
                             (Option->get_type_name().empty() ? "" : " " + Option->get_type_name()) + "]";
            }
            Usage += "\n";
        }
        return Usage + "       " + CliProgramName + " --help | --version\n";
    }
};

constexpr const char* DeleteHelp = "delete each text file once its container is safely on disk";
constexpr const char* RawHelp = "print the bytes exactly as they were encrypted (byte-order\n"
                                "mark, line ends and encoding untouched), so that redirecting\n"
                                "them into a file gives back the original";
constexpr const char* IgnoreFillHelp = "write the text even when the zero fill of its last block says\n"
                                       "\"wrong password\": with the right password that block is\n"
                                       "damaged and the rest is intact; the exit status stays 1";
constexpr const char* FormatHelp = "1: the original format, which every version reads (default);\n"
                                   "2: the password stretched with Argon2id and the text\n"
                                   "authenticated; older versions cannot open it\n"
                                   "(see docs/container-format.md)";
constexpr const char* DecryptFormatHelp = "accept only a container of format N (1 or 2); 2 refuses the\n"
                                          "original format, which detects no change to the file";
constexpr const char* ReplacedHelp = "read an original-format container with a password that has\n"
                                     "characters outside Windows-1252, as the original program\n"
                                     "keyed it: each such character counts as '?'";
constexpr const char* UnverifiedHelp = "also upgrade a container whose password the original format\n"
                                       "cannot prove (a short zero fill, or a password longer than\n"
                                       "its key); look at its text with decrypt first";
constexpr const char* NewPasswordHelp = "ask for a new password for the new containers (twice on a\n"
                                        "terminal; with --password-stdin, the second line)";
constexpr const char* OutputHelp = "write the container of the one FILE to NAME; FILE '-' is\n"
                                   "standard input, so that a text never is a file (the\n"
                                   "password then comes from the terminal or --password-file)";
constexpr const char* PasswordFileHelp = "take the password from the first line of FILE (and a new one\n"
                                         "from the second); /dev/fd/N reads an open descriptor";
constexpr const char* PasswordStdinHelp = "take the password from the first line of standard input\n"
                                          "instead of asking on the terminal";

// The command line as CLI11 sees it. Each command owns its options; the same options are also
// accepted, unlisted, before the command and after the wrong one, so that the checks below can
// name the mistake instead of calling a known option unknown.
struct TCliParser
{
    CLI::App App{"Protects text files with a password (AES-128).", CliProgramName};
    CLI::App* Encrypt = nullptr;
    CLI::App* Decrypt = nullptr;
    CLI::App* Upgrade = nullptr;
    TCliArguments Parsed;
    int Format = 0; // 0: not given
    std::vector<std::string> Surplus;

    TCliParser()
    {
        App.formatter(std::make_shared<TCliFormatter>());
        App.get_formatter()->column_width(25);
        App.get_formatter()->label("Positionals", "Arguments");
        App.set_help_flag("-h,--help", "show this help");
        App.set_version_flag("--version", CliVersionText, "show the version");
        App.allow_extras();
        // One command per call; once it is given, "encrypt" and "decrypt" are file names.
        App.require_subcommand(0, 1);
        // "--delete=no" is no way to spell a switch here.
        App.option_defaults()->disable_flag_override();
        App.footer("Exit status: 0 when every file succeeded, 1 when any failed, 2 for a wrong command line,\n"
                   "128 + signal number when interrupted (130 for Ctrl-C).");
        App.add_flag("--delete", Parsed.DeleteAfterEncrypt)->group("");
        App.add_flag("--raw", Parsed.Raw)->group("");
        App.add_flag("--password-stdin", Parsed.PasswordFromStdin)->group("");
        App.add_flag("--ignore-fill-check", Parsed.IgnoreFillCheck)->group("");
        App.add_option("--format", Format)->group("");
        App.add_flag("--allow-replaced-characters", Parsed.AllowReplacedCharacters)->group("");
        App.add_flag("--unverified", Parsed.Unverified)->group("");
        App.add_flag("--new-password", Parsed.NewPassword)->group("");
        App.add_option("--output", Parsed.Output)->group("");
        App.add_option("--password-file", Parsed.PasswordFile)->group("");

        Encrypt = App.add_subcommand("encrypt", "write each FILE's container beside it, its extension\n"
                                                "replaced by .vyk");
        Encrypt->add_flag("--delete", Parsed.DeleteAfterEncrypt, DeleteHelp);
        Encrypt->add_flag("--password-stdin", Parsed.PasswordFromStdin, PasswordStdinHelp);
        Encrypt->add_option("--format", Format, FormatHelp)->type_name("N");
        Encrypt->add_option("--output", Parsed.Output, OutputHelp)->type_name("NAME");
        Encrypt->add_option("--password-file", Parsed.PasswordFile, PasswordFileHelp)->type_name("FILE");
        Encrypt->add_option("FILE", Parsed.Files, "the text files to encrypt")->type_name("");

        Decrypt = App.add_subcommand("decrypt", "print the text of the container FILE on standard output as\n"
                                                "UTF-8; nothing is written to disk");
        Decrypt->add_flag("--raw", Parsed.Raw, RawHelp);
        Decrypt->add_flag("--ignore-fill-check", Parsed.IgnoreFillCheck, IgnoreFillHelp);
        Decrypt->add_flag("--password-stdin", Parsed.PasswordFromStdin, PasswordStdinHelp);
        Decrypt->add_option("--format", Format, DecryptFormatHelp)->type_name("N");
        Decrypt->add_flag("--allow-replaced-characters", Parsed.AllowReplacedCharacters, ReplacedHelp);
        Decrypt->add_option("--password-file", Parsed.PasswordFile, PasswordFileHelp)->type_name("FILE");
        Decrypt->add_option("FILE", Parsed.Files, "the container to decrypt")
            ->type_name("")
            ->expected(1)
            ->allow_extra_args(false);
        // Gathers the files after the first, which makes a wrong command line rather than a lost name.
        Decrypt->add_option("SURPLUS", Surplus)->group("");

        Upgrade = App.add_subcommand("upgrade", "turn each container FILE of the original format into one\n"
                                                "of format 2 in place; nothing is written until the new\n"
                                                "container is complete");
        Upgrade->add_flag("--password-stdin", Parsed.PasswordFromStdin, PasswordStdinHelp);
        Upgrade->add_flag("--new-password", Parsed.NewPassword, NewPasswordHelp);
        Upgrade->add_flag("--unverified", Parsed.Unverified, UnverifiedHelp);
        Upgrade->add_flag("--allow-replaced-characters", Parsed.AllowReplacedCharacters, ReplacedHelp);
        Upgrade->add_option("--password-file", Parsed.PasswordFile, PasswordFileHelp)->type_name("FILE");
        Upgrade->add_option("FILE", Parsed.Files, "the containers to upgrade")->type_name("");

        for (CLI::App* Command : {Encrypt, Decrypt, Upgrade})
            Command->allow_extras()->fallthrough()->group("Commands");
    }
};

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

bool LooksLikeOption(const std::string& Arg)
{
    return Arg.size() > 1 && Arg[0] == '-';
}

} // namespace

TCliParseResult ParseCliArguments(const std::vector<std::string>& Args)
{
    // CLI11 hands "--" back to the top level once a command has its files, where what follows would
    // be read as options again; so the names after it are taken here.
    auto OptionsEnd = std::find(Args.begin(), Args.end(), "--");
    std::vector<std::string> NamesOnly(OptionsEnd == Args.end() ? Args.end() : std::next(OptionsEnd), Args.end());

    TCliParser Parser;
    try {
        // CLI11 takes the arguments last first.
        Parser.App.parse(std::vector<std::string>(std::make_reverse_iterator(OptionsEnd), Args.rend()));
    } catch (const CLI::CallForHelp&) {
        return Only(ccHelp);
    } catch (const CLI::CallForVersion&) {
        return Only(ccVersion);
    } catch (const CLI::ArgumentMismatch& Error) {
        // A switch given a value, as in "--delete=yes": no option of that spelling exists.
        for (auto Arg = Args.begin(); Arg != OptionsEnd; ++Arg)
            if (LooksLikeOption(*Arg) && Arg->find('=') != std::string::npos)
                return Failure("unknown option '" + *Arg + "'");
        return Failure(Error.what());
    } catch (const CLI::Error& Error) {
        return Failure(Error.what());
    }

    TCliArguments& Parsed = Parser.Parsed;
    // What no command or option claimed: the first of it is the mistake to report. Unknown options
    // fall through to the top level; a word there stood where the command belongs.
    std::vector<std::string> Unclaimed = Parser.App.remaining();
    if (!Unclaimed.empty()) {
        const std::string& First = Unclaimed.front();
        if (LooksLikeOption(First))
            return Failure("unknown option '" + First + "'");
        return Failure("unknown command '" + First + "' (expected encrypt, decrypt or upgrade)");
    }

    Parsed.Files.insert(Parsed.Files.end(), NamesOnly.begin(), NamesOnly.end());
    if (Parser.Format != 0 && !Parser.Encrypt->parsed() && !Parser.Decrypt->parsed())
        return Failure("--format applies to encrypt and decrypt only");
    if (Parser.Format != 0 && Parser.Format != 1 && Parser.Format != 2)
        return Failure("--format takes 1 (the original format) or 2");
    if (Parsed.PasswordFromStdin && !Parsed.PasswordFile.empty())
        return Failure("--password-stdin and --password-file exclude each other");
    if (!Parsed.Output.empty() && !Parser.Encrypt->parsed())
        return Failure("--output applies to encrypt only");
    if ((Parsed.Unverified || Parsed.NewPassword) && !Parser.Upgrade->parsed())
        return Failure(std::string(Parsed.Unverified ? "--unverified" : "--new-password") + " applies to upgrade only");
    if (Parser.Encrypt->parsed()) {
        Parsed.Command = ccEncrypt;
        Parsed.Format = Parser.Format == 0 ? 1 : Parser.Format;
        if (Parsed.AllowReplacedCharacters)
            return Failure("--allow-replaced-characters applies to decrypt and upgrade only");
        if (Parsed.Raw)
            return Failure("--raw applies to decrypt only");
        if (Parsed.IgnoreFillCheck)
            return Failure("--ignore-fill-check applies to decrypt only");
        if (Parsed.Files.empty())
            return Failure("encrypt needs at least one file");
        // Only with --output is "-" standard input; otherwise it names a file, as it always did.
        const bool FromInput = !Parsed.Output.empty() && Parsed.Files.size() == 1 && Parsed.Files.front() == "-";
        if (!Parsed.Output.empty() && Parsed.Files.size() != 1)
            return Failure("--output takes exactly one file (or '-' for standard input)");
        if (FromInput && Parsed.PasswordFromStdin)
            return Failure("standard input carries the text; take the password from the terminal or --password-file");
        if (FromInput && Parsed.DeleteAfterEncrypt)
            return Failure("--delete needs a text file, not standard input");
    } else if (Parser.Decrypt->parsed()) {
        Parsed.Command = ccDecrypt;
        Parsed.Format = Parser.Format;
        if (Parsed.DeleteAfterEncrypt)
            return Failure("--delete applies to encrypt only");
        if (Parsed.Files.size() != 1 || !Parser.Surplus.empty())
            return Failure("decrypt takes exactly one file");
    } else if (Parser.Upgrade->parsed()) {
        Parsed.Command = ccUpgrade;
        if (Parsed.Raw)
            return Failure("--raw applies to decrypt only");
        if (Parsed.DeleteAfterEncrypt)
            return Failure("--delete applies to encrypt only");
        if (Parsed.IgnoreFillCheck)
            return Failure("--ignore-fill-check applies to decrypt only");
        if (Parsed.Files.empty())
            return Failure("upgrade needs at least one file");
    } else {
        return Failure("no command given (expected encrypt, decrypt or upgrade)");
    }
    TCliParseResult Result;
    Result.Ok = true;
    Result.Arguments = std::move(Parsed);
    return Result;
}

std::string CliUsageText()
{
    TCliParser Parser;
    std::string Help = Parser.App.help("", CLI::AppFormatMode::All);
    // The sections each end and begin with an empty line; one between them is enough.
    for (auto Gap = Help.find("\n\n\n"); Gap != std::string::npos; Gap = Help.find("\n\n\n", Gap))
        Help.erase(Gap, 1);
    return Help;
}
