#include "cli/CliDecrypt.h"

#include <new>
#include <optional>
#include <span>
#include <string>

#include "cli/DecryptStream.h"
#include "cli/FailureReason.h"
#include "cli/StoppableStretch.h"
#include "cli/TextOutput.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerReader.h"
#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "platform/terminal/Signals.h"
#include "platform/terminal/Terminal.h"
#include "util/Unicode.h"

namespace {

constexpr const char* WrongFillHint =
    "if the password is right, the container's last block is damaged; --ignore-fill-check writes the text anyway";
constexpr const char* WriteFailed = "cannot write the text to standard output";

// Why a container may not be written out at all, or empty. Output onto the container itself would
// damage it and put its text on disk; asked again of the file once it is open, which may by then be
// another one than the name led to before.
std::string OutputRefusal(const std::optional<TFileIdentity>& Container)
{
    // Closed, the container itself could come to stand where standard output belongs.
    if (StandardOutputClosed())
        return "standard output is closed; nothing was written";
    const TFileStatus Out = StandardOutputStatus();
    if (Container && Out.Kind == fkRegular && Out.Identity == *Container)
        return "standard output is the container itself; nothing was written";
    return {};
}

TReadPolicy PolicyOf(const TCliArguments& Arguments)
{
    TReadPolicy Policy;
    Policy.OnlyFormat2 = Arguments.Format == 2;
    Policy.AllowReplacedPassword = Arguments.AllowReplacedCharacters;
    return Policy;
}

// What a user of an original-format container must know beside its text.
void NoteOriginalFormat(const TCliOutput& Output, const std::string& File, TPasswordProof Proof, const String& Password)
{
    ReportNote(Output, File,
               "in the original format, which detects no change to the file; 'kelbraxo-cli upgrade' turns it "
               "into format 2");
    if (Proof == ppShortFill || Proof == ppExtraBlocks)
        ReportNote(Output, File,
                   "the original format could not check this password: if the text is garbled, the password is wrong");
    switch (Format1PasswordFit(Password)) {
    case ppPasswordCut:
        ReportNote(Output, File, "only the first 16 characters of the password were used");
        break;
    case ppPasswordReplaced:
        ReportNote(Output, File, "characters of the password that Windows-1252 lacks were used as '?'");
        break;
    default:
        break;
    }
}

// The container's text, or for --raw its bytes, piece by piece onto standard output. A last block shown
// despite its fill may be damaged: the blocks before it decide the text's encoding.
TStreamOutcome WriteOut(const TCliArguments& Arguments, TContainerReader& Reader, bool FillIgnored,
                        const TCliOutput& Output)
{
    auto Progress = ProgressFor(Output, Arguments.Files.front());
    const int64_t Trusted = FillIgnored ? Format1::BytesBeforeLastBlock(Reader.PlainSize()) : 0;
    return Arguments.Raw ? StreamPlainBytes(Reader, Output.Out, ProcOf(Progress))
                         : StreamText(Reader, Output.Out, ProcOf(Progress), Trusted);
}

int DecryptFormat1(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    TContainerReader Reader;
    TFileReport Report;
    const TFileCause Cause = Reader.Open(Utf8ToString(File), Password, Report, PolicyOf(Arguments));
    const bool FillIgnored = Cause == fcWrongPassword && Arguments.IgnoreFillCheck;
    // A cut body or a wrong password shows nothing: part of a text, or garbage, is no text.
    if (Cause != fcNone && !FillIgnored) {
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File));
        if (Cause == fcWrongPassword)
            ReportFailure(Output, File, WrongFillHint);
        return CliExitFailure;
    }
    if (std::string Refusal = OutputRefusal(Reader.Identity()); !Refusal.empty()) {
        ReportFailure(Output, File, Refusal);
        return CliExitFailure;
    }

    switch (WriteOut(Arguments, Reader, FillIgnored, Output)) {
    case soDone:
        break;
    case soInterrupted:
        ReportFailure(Output, File, AbortedReason);
        return InterruptedExitStatus();
    case soReadFailed:
        ReportFailure(Output, File,
                      "the container changed or could not be read while it was decrypted; "
                      "the text written is incomplete");
        return CliExitFailure;
    case soWriteFailed:
        ReportFailure(Output, File, WriteFailed);
        return CliExitFailure;
    }
    if (FillIgnored) {
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File));
        ReportFailure(Output, File,
                      "the text was written anyway: with the right password only its last block "
                      "is damaged, with a wrong one all of it is garbage");
        return CliExitFailure;
    }
    NoteOriginalFormat(Output, File, Report.Proof, Password);
    return CliExitSuccess;
}

// Decrypts the open second-format container, each chunk reaching Output.Out only once verified. A text's
// encoding shows only at its end, so text goes out in a second pass; the first one also verifies the
// whole container, so that a damaged one prints no line.
int DecryptFormat2(const TCliArguments& Arguments, TFileStream& Container, TFormat2Keys& Keys, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    const auto Decrypt = [&](const TPlainSink& Sink) {
        auto Progress = ProgressFor(Output, File);
        Container.SetPosition(0);
        int64_t PlainSize = 0;
        return DecryptFromContainer2(Container, Keys, Sink, ProcOf(Progress), PlainSize);
    };
    std::optional<TTextDecoding> Encoding;
    TFileCause Cause = fcNone;
    if (!Arguments.Raw) {
        TTextEncodingScan Scan;
        Cause = Decrypt([&Scan](const uint8_t* Data, size_t Size) {
            Scan.Add(std::span<const uint8_t>(Data, Size));
            return true;
        });
        Encoding = Scan.Result();
    }
    bool Released = false;
    std::optional<TTextWriter> Text;
    if (Encoding)
        Text.emplace(Output.Out, *Encoding);
    if (Cause == fcNone && !InterruptRequested()) {
        Cause = Decrypt([&](const uint8_t* Data, size_t Size) {
            Released = true;
            if (Text)
                return Text->Add(std::span<const uint8_t>(Data, Size));
            Output.Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
            return static_cast<bool>(Output.Out);
        });
    }
    Output.Out.flush();
    const std::string Partly =
        Released ? "; what was written before it is only the verified beginning of the text" : std::string();
    if (InterruptRequested()) {
        ReportFailure(Output, File, AbortedReason + Partly);
        return InterruptedExitStatus();
    }
    if (Cause == fcIoError && !Output.Out) {
        ReportFailure(Output, File, WriteFailed);
        return CliExitFailure;
    }
    if (Cause != fcNone) {
        TFileReport Report;
        Report.Cause = Cause;
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File) + Partly);
        return CliExitFailure;
    }
    if (!(Text ? Text->Finish() : static_cast<bool>(Output.Out.flush()))) {
        ReportFailure(Output, File, WriteFailed);
        return CliExitFailure;
    }
    return CliExitSuccess;
}

int DecryptOpenedFormat2(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    TFileReport Report;
    if (RefuseSource(GetFileStatus(PathFromString(Utf8ToString(File))), Report)) {
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File));
        return CliExitFailure;
    }
    std::optional<TFileStream> Container;
    try {
        Container.emplace(PathFromString(Utf8ToString(File)), fmOpenRead);
    } catch (const EFOpenError& Error) {
        OpenFailed(Error, frSource, Report);
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File));
        return CliExitFailure;
    }
    if (std::string Refusal = OutputRefusal(Container->Identity()); !Refusal.empty()) {
        ReportFailure(Output, File, Refusal);
        return CliExitFailure;
    }
    TFormat2Keys Keys(Password);
    StretchStoppably(Keys, Output);
    return DecryptFormat2(Arguments, *Container, Keys, Output);
}

} // namespace

bool RefuseOutputOntoContainer(const TCliArguments& Arguments, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    std::string Refusal = OutputRefusal(GetFileIdentity(File));
    if (!Refusal.empty())
        ReportFailure(Output, File, Refusal);
    return !Refusal.empty();
}

int RunDecrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    // Such a name would reach the engine as another name.
    if (!IsValidUtf8(File)) {
        ReportFailure(Output, File, "the file name is not valid UTF-8");
        return CliExitFailure;
    }
    try {
        const std::filesystem::path Path = PathFromString(Utf8ToString(File));
        if (GetFileStatus(Path).Kind == fkRegular && ContainerFormatOfFile(Path) == 2) {
            if (Arguments.Format == 1) {
                ReportFailure(Output, File, "in format 2, not the original format asked for; nothing was written");
                return CliExitFailure;
            }
            return DecryptOpenedFormat2(Arguments, Password, Output);
        }
        return DecryptFormat1(Arguments, Password, Output);
    } catch (const std::bad_alloc&) {
        ReportFailure(Output, File, OutOfMemoryReason);
        return CliExitFailure;
    }
}
