#include "cli/CliDecrypt.h"

#include <memory>
#include <new>
#include <optional>
#include <string>

#include "cli/DecryptStream.h"
#include "cli/FailureReason.h"
#include "cli/StoppableStretch.h"
#include "cli/TextOutput.h"
#include "crypto/ContainerFormat.h"
#include "crypto/Format2Keys.h"
#include "crypto/PlainReader.h"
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

// What a reader that verifies wrote before it failed is the beginning of the text as it was written.
std::string PartlyWritten(const TPlainReader& Reader, bool Wrote)
{
    return Reader.Verifies() && Wrote ? "; what was written before it is only the verified beginning of the text"
                                      : std::string();
}

// Why the reading stopped part-way.
std::string ReadFailure(const TPlainReader& Reader, const std::string& File, bool Wrote)
{
    if (Reader.FailCause() == fcContainerChanged)
        return "the container changed or could not be read while it was decrypted; the text written is incomplete";
    TFileReport Report;
    Report.Cause = Reader.FailCause();
    return FailureReason(ccDecrypt, Report, File) + PartlyWritten(Reader, Wrote);
}

// The container's text, or for --raw its bytes, piece by piece onto standard output. A last block shown
// despite its fill may be damaged: the blocks before it decide the text's encoding.
TStreamOutcome WriteOut(const TCliArguments& Arguments, TPlainReader& Reader, bool FillIgnored,
                        const TCliOutput& Output, bool& Wrote)
{
    const std::string& File = Arguments.Files.front();
    if (Arguments.Raw) {
        auto Progress = ProgressFor(Output, File);
        return StreamPlainBytes(Reader, Output.Out, ProcOf(Progress), Wrote);
    }
    const int64_t Trusted = FillIgnored ? Format1::BytesBeforeLastBlock(Reader.PlainSize()) : 0;
    TTextDecoding Encoding;
    TStreamOutcome Outcome = soDone;
    {
        // A reader that verifies reads the whole text here, which takes as long as writing it.
        auto Progress = Reader.Verifies() ? ProgressFor(Output, File) : nullptr;
        Outcome = ScanText(Reader, ProcOf(Progress), Trusted, Encoding);
    }
    if (Outcome != soDone)
        return Outcome;
    auto Progress = ProgressFor(Output, File);
    return WriteText(Reader, Output.Out, Encoding, ProcOf(Progress), Wrote);
}

int DecryptWith(TPlainReader& Reader, const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    // Stretched here, so that a stop request ends the stretching at once.
    TFormat2Keys Keys(Password);
    StretchStoppably(Keys, Output);
    TFileReport Report;
    const TFileCause Cause = Reader.Open(Utf8ToString(File), {Password, &Keys}, Report, PolicyOf(Arguments));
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

    bool Wrote = false;
    switch (WriteOut(Arguments, Reader, FillIgnored, Output, Wrote)) {
    case soDone:
        break;
    case soInterrupted:
        ReportFailure(Output, File, AbortedReason + PartlyWritten(Reader, Wrote));
        return InterruptedExitStatus();
    case soReadFailed:
        ReportFailure(Output, File, ReadFailure(Reader, File, Wrote));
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
    if (Report.Format == 1)
        NoteOriginalFormat(Output, File, Report.Proof, Password);
    return CliExitSuccess;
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
        const std::unique_ptr<TPlainReader> Reader = PlainReaderFor(Utf8ToString(File));
        if (Arguments.Format == 1 && Reader->Format() != 1) {
            ReportFailure(Output, File, "in format 2, not the original format asked for; nothing was written");
            return CliExitFailure;
        }
        return DecryptWith(*Reader, Arguments, Password, Output);
    } catch (const std::bad_alloc&) {
        ReportFailure(Output, File, OutOfMemoryReason);
        return CliExitFailure;
    }
}
