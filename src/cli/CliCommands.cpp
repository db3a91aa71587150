#include "cli/CliCommands.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "cli/CliFormat2.h"
#include "cli/ContainerPath.h"
#include "cli/FailureReason.h"
#include "cli/ProgressLine.h"
#include "crypto/Container.h"
#include "crypto/Format2File.h"
#include "platform/files/MemoryStream.h"
#include "platform/memory/SecureWipe.h"
#include "platform/terminal/Signals.h"
#include "util/StringList.h"
#include "util/Unicode.h"

namespace fs = std::filesystem;

namespace {

void ReportFailure(const TCliOutput& Output, const std::string& File, const std::string& Reason)
{
    Output.Err << CliProgramName << ": " << File << ": " << Reason << '\n' << std::flush;
}

// The engine takes UTF-16 paths; names are checked by Unusable to survive the trip unchanged.
String EnginePath(const std::string& File)
{
    return Utf8ToString(File);
}

// A reason why File cannot be worked on at all, or empty.
std::string Unusable(const std::string& File)
{
    // Such a name would reach the engine as another name.
    if (!IsValidUtf8(File))
        return "the file name is not valid UTF-8";
    return {};
}

// A progress line for a large file when standard error is a terminal; none otherwise, so that the
// engine runs without a callback. Only a regular file is measured: nothing here may block.
std::unique_ptr<TProgressLine> ProgressFor(const TCliOutput& Output, const std::string& File)
{
    if (!Output.ShowProgress)
        return nullptr;
    std::error_code Error;
    if (!fs::is_regular_file(File, Error))
        return nullptr;
    auto Size = fs::file_size(File, Error);
    if (Error || Size < static_cast<std::uintmax_t>(ProgressMinimumBytes))
        return nullptr;
    return std::make_unique<TProgressLine>(Output.Err, File);
}

TProgressProc ProcOf(const std::unique_ptr<TProgressLine>& Progress)
{
    return Progress ? Progress->Proc() : TProgressProc();
}

std::string ReasonFor(TCliCommand Command, TFileCause Cause, const std::string& ContainerName)
{
    TFileReport Report;
    Report.Cause = Cause;
    return FailureReason(Command, Report, ContainerName);
}

// Encrypts one file; true when its container is complete and the text is as it was read (and deleted
// when asked).
// Keys2 is the run's second-format keys, or null for the original format.
bool EncryptOne(const std::string& File, bool DeleteAfterEncrypt, const String& Password, TFormat2Keys* Keys2,
                TBatchTargets& Batch, const TCliOutput& Output)
{
    std::string Reason = Unusable(File);
    std::string Target = ContainerPathFor(File);
    if (Reason.empty() && Target == File)
        Reason = std::string("already has the ") + ContainerExtension + " extension";
    if (Reason.empty() && !Batch.Claim(EnginePath(Target)))
        Reason = ReasonFor(ccEncrypt, fcCollision, Target);
    if (!Reason.empty()) {
        ReportFailure(Output, File, Reason);
        return false;
    }

    TFileReport Report;
    int64_t Result;
    {
        auto Progress = ProgressFor(Output, File);
        Result = Keys2 ? EncryptFileToContainer2(EnginePath(File), EnginePath(Target), *Keys2, ProcOf(Progress), Report)
                       : EncryptFileToContainer(EnginePath(File), EnginePath(Target), Password, ProcOf(Progress), Report);
    }
    if (Result <= 0 || Report.Cause != fcNone) {
        const bool Stopped = Result <= 0 && InterruptRequested();
        ReportFailure(Output, File, Stopped ? AbortedReason : FailureReason(ccEncrypt, Report, Target));
        return false;
    }
    // A stop request that came too late to abort the file still keeps the text file.
    if (DeleteAfterEncrypt && !InterruptRequested()) {
        const TFileCause Deleted = DeleteEncryptedSource(EnginePath(File), Report);
        if (Deleted != fcNone) {
            ReportFailure(Output, File, ReasonFor(ccEncrypt, Deleted, Target));
            return false;
        }
    }
    return true;
}

// The lines as UTF-8, each followed by LF, handed to Out in large pieces.
void WriteLines(const TStringList& Lines, std::ostream& Out)
{
    constexpr size_t PieceSize = 64 * 1024;
    std::string Piece;
    Piece.reserve(2 * PieceSize);
    for (int Index = 0; Index < Lines.Count(); ++Index) {
        const std::string_view Line = Lines.Utf8(Index);
        // Only UTF-16 text can hold a lone surrogate; it is printed as U+FFFD.
        if (HasSurrogateForms(Line))
            Piece += StringToUtf8(Lines[Index]);
        else
            Piece += Line;
        Piece += '\n';
        if (Piece.size() >= PieceSize) {
            Out.write(Piece.data(), static_cast<std::streamsize>(Piece.size()));
            Piece.resize(0);
        }
    }
    Out.write(Piece.data(), static_cast<std::streamsize>(Piece.size()));
    WipeSecret(Piece);
    Out.flush();
}

// Decrypts File into Lines or, for --raw, into Plain.
int64_t DecryptFor(const TCliArguments& Arguments, const String& Password, const TProgressProc& Progress,
                   TStringList& Lines, TMemoryStream& Plain, TFileReport& Report)
{
    const String Path = EnginePath(Arguments.Files.front());
    return Arguments.Raw ? DecryptContainerToBytes(Path, Password, Plain, Progress, Report)
                         : DecryptContainerToLines(Path, Password, Lines, Progress, Report);
}

// The plain bytes of --raw, wiped on every way out.
struct TWipedBytes
{
    TMemoryStream Stream;
    ~TWipedBytes()
    {
        if (Stream.Memory() != nullptr)
            SecureWipe(Stream.Memory(), static_cast<size_t>(Stream.GetSize()));
    }
};

} // namespace

int InterruptedExitStatus()
{
    return 128 + InterruptSignal();
}

int RunEncrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    bool AllDone = true;
    TBatchTargets Batch;
    // One stretching of the password for the whole run.
    std::unique_ptr<TFormat2Keys> Keys2 = Arguments.Format == 2 ? std::make_unique<TFormat2Keys>(Password) : nullptr;
    for (const std::string& File : Arguments.Files) {
        if (InterruptRequested())
            break;
        if (!EncryptOne(File, Arguments.DeleteAfterEncrypt, Password, Keys2.get(), Batch, Output))
            AllDone = false;
    }
    if (InterruptRequested())
        return InterruptedExitStatus();
    return AllDone ? CliExitSuccess : CliExitFailure;
}

int RunDecrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    if (std::string Reason = Unusable(File); !Reason.empty()) {
        ReportFailure(Output, File, Reason);
        return CliExitFailure;
    }
    if (IsFormat2File(PathFromString(EnginePath(File))))
        return RunDecrypt2(Arguments, Password, Output);

    TStringList Lines;
    TWipedBytes Plain;
    TFileReport Report;
    int64_t Result;
    {
        auto Progress = ProgressFor(Output, File);
        Result = DecryptFor(Arguments, Password, ProcOf(Progress), Lines, Plain.Stream, Report);
    }
    // A stopped decryption still returns the text so far; it is not shown.
    if (InterruptRequested()) {
        ReportFailure(Output, File, AbortedReason);
        return InterruptedExitStatus();
    }
    // A cut body or a wrong password shows nothing: part of a text, or garbage, is no text.
    if (Result <= 0 || Report.Cause != fcNone) {
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File));
        return CliExitFailure;
    }
    if (Arguments.Raw) {
        Output.Out.write(reinterpret_cast<const char*>(Plain.Stream.Memory()),
                         static_cast<std::streamsize>(Plain.Stream.GetSize()));
        Output.Out.flush();
    } else {
        WriteLines(Lines, Output.Out);
    }
    if (!Output.Out) {
        ReportFailure(Output, File, "cannot write the text to standard output");
        return CliExitFailure;
    }
    return CliExitSuccess;
}
