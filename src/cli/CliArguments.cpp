#include "cli/CliArguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <type_traits>
#include <variant>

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

enum TOptionKey {
    okDelete,
    okRaw,
    okIgnoreFillCheck,
    okPasswordStdin,
    okFormat,
    okAllowReplacedCharacters,
    okUnverified,
    okNewPassword,
    okOutput,
    okPasswordFile
};

// An option, spelled once: the field it sets and the word its value is shown as (none for a switch).
// A field left at its empty value (false, 0, "") counts as not given.
struct TOptionSpec
{
    TOptionKey Key;
    const char* Name;
    const char* TypeName;
    std::variant<bool TCliArguments::*, int TCliArguments::*, std::string TCliArguments::*> Field;
};

const TOptionSpec Options[] = {
    {okDelete, "--delete", "", &TCliArguments::DeleteAfterEncrypt},
    {okRaw, "--raw", "", &TCliArguments::Raw},
    {okIgnoreFillCheck, "--ignore-fill-check", "", &TCliArguments::IgnoreFillCheck},
    {okPasswordStdin, "--password-stdin", "", &TCliArguments::PasswordFromStdin},
    {okFormat, "--format", "N", &TCliArguments::Format},
    {okAllowReplacedCharacters, "--allow-replaced-characters", "", &TCliArguments::AllowReplacedCharacters},
    {okUnverified, "--unverified", "", &TCliArguments::Unverified},
    {okNewPassword, "--new-password", "", &TCliArguments::NewPassword},
    {okOutput, "--output", "NAME", &TCliArguments::Output},
    {okPasswordFile, "--password-file", "FILE", &TCliArguments::PasswordFile},
};

struct TCommandOption
{
    TOptionKey Key;
    const char* Help;
};

// Each command with the options it takes, in the order its usage line and help list them. This is the
// one place that says which command takes which option.
const TCommandOption EncryptOptions[] = {{okDelete, DeleteHelp},
                                         {okPasswordStdin, PasswordStdinHelp},
                                         {okFormat, FormatHelp},
                                         {okOutput, OutputHelp},
                                         {okPasswordFile, PasswordFileHelp}};
const TCommandOption DecryptOptions[] = {{okRaw, RawHelp},
                                         {okIgnoreFillCheck, IgnoreFillHelp},
                                         {okPasswordStdin, PasswordStdinHelp},
                                         {okFormat, DecryptFormatHelp},
                                         {okAllowReplacedCharacters, ReplacedHelp},
                                         {okPasswordFile, PasswordFileHelp}};
const TCommandOption UpgradeOptions[] = {{okPasswordStdin, PasswordStdinHelp},
                                         {okNewPassword, NewPasswordHelp},
                                         {okUnverified, UnverifiedHelp},
                                         {okAllowReplacedCharacters, ReplacedHelp},
                                         {okPasswordFile, PasswordFileHelp}};

struct TCommandSpec
{
    TCliCommand Command;
    const char* Name;
    const char* Description;
    std::span<const TCommandOption> Options;
};

const TCommandSpec Commands[] = {
    {ccEncrypt, "encrypt",
     "write each FILE's container beside it, its extension\n"
     "replaced by .vyk",
     EncryptOptions},
    {ccDecrypt, "decrypt",
     "print the text of the container FILE on standard output as\n"
     "UTF-8; nothing is written to disk",
     DecryptOptions},
    {ccUpgrade, "upgrade",
     "turn each container FILE of the original format into one\n"
     "of format 2 in place; nothing is written until the new\n"
     "container is complete",
     UpgradeOptions},
};

const TOptionSpec& Option(TOptionKey Key)
{
    return *std::find_if(std::begin(Options), std::end(Options),
                         [Key](const TOptionSpec& Spec) { return Spec.Key == Key; });
}

bool Takes(const TCommandSpec& Spec, TOptionKey Key)
{
    return std::any_of(Spec.Options.begin(), Spec.Options.end(),
                       [Key](const TCommandOption& Option) { return Option.Key == Key; });
}

// "--raw applies to decrypt only", naming the commands that take the option.
std::string AppliesOnlyText(TOptionKey Key)
{
    std::vector<const char*> Takers;
    for (const TCommandSpec& Spec : Commands)
        if (Takes(Spec, Key))
            Takers.push_back(Spec.Name);
    std::string Text = std::string(Option(Key).Name) + " applies to ";
    for (std::size_t I = 0; I < Takers.size(); ++I)
        Text += std::string(I == 0 ? "" : I + 1 == Takers.size() ? " and " : ", ") + Takers[I];
    return Text + " only";
}

// The command line as CLI11 sees it. Each command owns its options; all of them are also accepted,
// unlisted, before the command and after the wrong one, so that the checks below can name the mistake
// instead of calling a known option unknown.
struct TCliParser
{
    CLI::App App{"Protects text files with a password (AES-128).", CliProgramName};
    CLI::App* Parsers[std::size(Commands)] = {};
    TCliArguments Parsed;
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
        // While parsing, 0 stands for a format not given.
        Parsed.Format = 0;
        for (const TOptionSpec& Spec : Options)
            Bind(App, Spec, "")->group("");

        for (std::size_t I = 0; I < std::size(Commands); ++I) {
            CLI::App* Command = App.add_subcommand(Commands[I].Name, Commands[I].Description);
            for (const TCommandOption& Taken : Commands[I].Options)
                Bind(*Command, Option(Taken.Key), Taken.Help)->type_name(Option(Taken.Key).TypeName);
            Parsers[I] = Command;
        }
        Parser(ccEncrypt)->add_option("FILE", Parsed.Files, "the text files to encrypt")->type_name("");
        Parser(ccDecrypt)
            ->add_option("FILE", Parsed.Files, "the container to decrypt")
            ->type_name("")
            ->expected(1)
            ->allow_extra_args(false);
        // Gathers the files after the first, which makes a wrong command line rather than a lost name.
        Parser(ccDecrypt)->add_option("SURPLUS", Surplus)->group("");
        Parser(ccUpgrade)->add_option("FILE", Parsed.Files, "the containers to upgrade")->type_name("");

        for (CLI::App* Command : Parsers)
            Command->allow_extras()->fallthrough()->group("Commands");
    }

    CLI::Option* Bind(CLI::App& To, const TOptionSpec& Spec, const std::string& Help)
    {
        return std::visit(
            [&](auto Field) -> CLI::Option* {
                if constexpr (std::is_same_v<decltype(Field), bool TCliArguments::*>)
                    return To.add_flag(Spec.Name, Parsed.*Field, Help);
                else
                    return To.add_option(Spec.Name, Parsed.*Field, Help);
            },
            Spec.Field);
    }

    CLI::App* Parser(TCliCommand Command) const
    {
        for (std::size_t I = 0; I < std::size(Commands); ++I)
            if (Commands[I].Command == Command)
                return Parsers[I];
        return nullptr;
    }

    // The command given, ccNone when none was.
    TCliCommand Command() const
    {
        for (std::size_t I = 0; I < std::size(Commands); ++I)
            if (Parsers[I]->parsed())
                return Commands[I].Command;
        return ccNone;
    }

    bool Given(TOptionKey Key) const
    {
        return std::visit([&](auto Field) { return Parsed.*Field != std::remove_cvref_t<decltype(Parsed.*Field)>{}; },
                          Option(Key).Field);
    }

    // An option given to a command (or to none) that does not take it.
    bool Misplaced(TOptionKey Key, TCliCommand Command) const
    {
        if (!Given(Key))
            return false;
        for (const TCommandSpec& Spec : Commands)
            if (Spec.Command == Command)
                return !Takes(Spec, Key);
        return true;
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
    const TCliCommand Command = Parser.Command();
    // The checks run in this order, which decides the mistake named first.
    if (Parser.Misplaced(okFormat, Command))
        return Failure(AppliesOnlyText(okFormat));
    if (Parsed.Format != 0 && Parsed.Format != 1 && Parsed.Format != 2)
        return Failure("--format takes 1 (the original format) or 2");
    if (Parsed.PasswordFromStdin && !Parsed.PasswordFile.empty())
        return Failure("--password-stdin and --password-file exclude each other");
    for (const TOptionKey Key : {okOutput, okUnverified, okNewPassword})
        if (Parser.Misplaced(Key, Command))
            return Failure(AppliesOnlyText(Key));
    if (Command == ccNone)
        return Failure("no command given (expected encrypt, decrypt or upgrade)");
    for (const TOptionKey Key : {okAllowReplacedCharacters, okRaw, okDelete, okIgnoreFillCheck})
        if (Parser.Misplaced(Key, Command))
            return Failure(AppliesOnlyText(Key));

    Parsed.Command = Command;
    // Only reading takes either format when none is asked for; the others say the original.
    if (Command != ccDecrypt && Parsed.Format == 0)
        Parsed.Format = 1;
    if (Command == ccEncrypt) {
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
    } else if (Command == ccDecrypt) {
        if (Parsed.Files.size() != 1 || !Parser.Surplus.empty())
            return Failure("decrypt takes exactly one file");
    } else if (Parsed.Files.empty()) {
        return Failure("upgrade needs at least one file");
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
