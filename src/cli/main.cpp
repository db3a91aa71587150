#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliDecrypt.h"
#include "cli/CliEncrypt.h"
#include "cli/CliUpgrade.h"
#include "cli/PasswordPrompt.h"
#include "platform/keystate/KeyState.h"
#include "platform/process/ProcessProtection.h"
#include "platform/terminal/Signals.h"
#include "platform/terminal/Terminal.h"

namespace {

// While a stop was requested the engine sees Escape held down, which is how it aborts a file
// (and removes what it was writing).
class TInterruptAsEscape
{
public:
    TInterruptAsEscape()
        : FPrevious(SetKeyStateSource([](int VirtualKey) { return VirtualKey == VK_ESCAPE && InterruptRequested(); }))
    {
    }
    ~TInterruptAsEscape() { SetKeyStateSource(std::move(FPrevious)); }
    TInterruptAsEscape(const TInterruptAsEscape&) = delete;
    TInterruptAsEscape& operator=(const TInterruptAsEscape&) = delete;

private:
    TKeyStateSource FPrevious;
};

int Run(const TCliArguments& Arguments)
{
    InstallInterruptHandler();
    TInterruptAsEscape EscapeOnInterrupt;

    const bool Encrypting = Arguments.Command == ccEncrypt;
    TCliOutput Output{std::cout, std::cerr, StandardErrorIsTerminal()};
    // Nothing to ask for when the output would go onto the container.
    if (Arguments.Command == ccDecrypt && RefuseOutputOntoContainer(Arguments, Output))
        return CliExitFailure;
    // An upgrade only reads with this password: what it writes is proven first, or under a new password.
    const TPasswordUse Use = !Encrypting ? puRead : Arguments.Format == 2 ? puWriteFormat2 : puWriteFormat1;
    TPasswordSource Source(
        Arguments.PasswordFromStdin,
        Arguments.PasswordFile.empty() ? std::nullopt : std::optional<std::filesystem::path>(Arguments.PasswordFile));
    TPasswordOutcome Password = ObtainPassword(Source, Use);
    if (Password.Status == psInterrupted)
        return InterruptedExitStatus();
    if (Password.Status != psOk) {
        std::cerr << CliProgramName << ": " << Password.Error << '\n';
        return CliExitFailure;
    }

    int Status = Encrypting                       ? RunEncrypt(Arguments, Password.Password, Output)
                 : Arguments.Command == ccUpgrade ? RunUpgrade(Arguments, Password.Password, Source, Output)
                                                  : RunDecrypt(Arguments, Password.Password, Output);
    return Status;
}

} // namespace

int main(int argc, char** argv)
{
    (void)ProtectProcessMemory();
    std::ios::sync_with_stdio(false);
    TCliParseResult Parsed = ParseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!Parsed.Ok) {
        std::cerr << CliProgramName << ": " << Parsed.Error << "\nTry '" << CliProgramName << " --help'.\n";
        return CliExitUsage;
    }
    switch (Parsed.Arguments.Command) {
    case ccHelp:
        std::cout << CliUsageText();
        return CliExitSuccess;
    case ccVersion:
        std::cout << CliVersionText << '\n';
        return CliExitSuccess;
    default:
        // No allocation failure ends the program without saying so.
        try {
            return Run(Parsed.Arguments);
        } catch (const std::bad_alloc&) {
            std::cerr << CliProgramName << ": " << OutOfMemoryReason << '\n';
            return CliExitFailure;
        }
    }
}
