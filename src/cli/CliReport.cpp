/*
 * Formats the one-line messages about a file, flushing each at once, and supplies the exit status
 * after an interrupt and the optional progress line with its callback.
 */
#include "cli/CliReport.h"

#include <filesystem>
#include <system_error>

#include "cli/CliArguments.h"
#include "platform/terminal/Signals.h"

// SIGINT, signal 2, gives 130. The number means something only once an interrupt has been
// requested.
int InterruptedExitStatus()
{
    return 128 + InterruptSignal();
}

void ReportFailure(const TCliOutput& Output, const std::string& File, const std::string& Reason)
{
    Output.Err << CliProgramName << ": " << File << ": " << Reason << '\n' << std::flush;
}

void ReportNote(const TCliOutput& Output, const std::string& File, const std::string& Note)
{
    Output.Err << CliProgramName << ": " << File << ": note: " << Note << '\n' << std::flush;
}

std::unique_ptr<TProgressLine> ProgressFor(const TCliOutput& Output, const std::string& File)
{
    if (!Output.ShowProgress)
        return nullptr;
    std::error_code Error;
    if (!std::filesystem::is_regular_file(File, Error))
        return nullptr;
    const auto Size = std::filesystem::file_size(File, Error);
    // A file that cannot be measured, perhaps gone since the check above, goes without a line
    // instead of failing the command.
    if (Error || Size < static_cast<std::uintmax_t>(ProgressMinimumBytes))
        return nullptr;
    return std::make_unique<TProgressLine>(Output.Err, File);
}

TProgressProc ProcOf(const std::unique_ptr<TProgressLine>& Progress)
{
    return Progress ? Progress->Proc() : TProgressProc();
}
