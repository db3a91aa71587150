/*
 * Prints the text of a format 2 container and turns original-format containers into format 2 in
 * place. Printing as text takes two passes, one to verify the container and find the encoding, one
 * to write; raw output takes only the second. An upgrade decrypts into memory, checks the result
 * and that the file is still the one it read, and then replaces it. Both test for an interrupt
 * before they judge a result, so that a stop is reported as a stop.
 */
#include "cli/CliFormat2.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "cli/FailureReason.h"
#include "cli/ProgressLine.h"
#include "cli/TextOutput.h"
#include "crypto/Format2File.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"
#include "platform/terminal/Signals.h"
#include "util/AnsiCodePage.h"
#include "util/Unicode.h"

namespace {

constexpr const char* LeftAsItWas = "; the file is left as it was";

void ReportFailure(const TCliOutput& Output, const std::string& File, const std::string& Reason)
{
    Output.Err << CliProgramName << ": " << File << ": " << Reason << '\n' << std::flush;
}

// Null means no progress line, and callers then pass an empty callback. The error_code overloads
// keep a file that vanishes between the two calls from throwing; it merely goes without a line.
std::unique_ptr<TProgressLine> ProgressFor(const TCliOutput& Output, const std::string& File)
{
    std::error_code Error;
    if (!Output.ShowProgress || !std::filesystem::is_regular_file(File, Error))
        return nullptr;
    const auto Size = std::filesystem::file_size(File, Error);
    if (Error || Size < static_cast<std::uintmax_t>(ProgressMinimumBytes))
        return nullptr;
    return std::make_unique<TProgressLine>(Output.Err, File);
}

// Where the original format cannot tell a wrong password (a text that fills its last block), a wrong
// key gives random bytes, which carry control characters that no text has. Refusing those keeps an
// upgrade from sealing garbage under the password and dropping the only copy of the text.
bool LooksLikeText(TMemoryStream& Plain)
{
    const uint8_t* Bytes = Plain.Memory();
    const auto Size = static_cast<size_t>(Plain.GetSize());
    // UTF-16 text is full of zero bytes ('A' is 41 00 in little-endian order), so its byte-order
    // mark must be accepted before the scan below, which would refuse the first zero.
    if (Size >= 2 && ((Bytes[0] == 0xFF && Bytes[1] == 0xFE) || (Bytes[0] == 0xFE && Bytes[1] == 0xFF)))
        return true;
    for (size_t I = 0; I < Size; ++I) {
        const uint8_t Byte = Bytes[I];
        // Seven control characters pass; the other 25 values below 0x20 refuse the text. Bytes
        // from 0x80 up pass, since Windows-1252 and UTF-8 text has them.
        if (Byte < 0x20 && Byte != '\t' && Byte != '\n' && Byte != '\v' && Byte != '\f' && Byte != '\r' &&
            Byte != 0x1A && Byte != 0x1B)
            return false;
    }
    return true;
}

// Before is taken ahead of the decryption. Identity shows another file put under the name; size
// and time show an edit of the same one.
bool SameFileAsRead(const TFileStatus& Before, const TFileStatus& Now)
{
    return Now.Kind == fkRegular && Now.Identity == Before.Identity && Now.Size == Before.Size &&
           Now.Modified == Before.Modified;
}

// Upgrades one container; true when it is in the second format afterwards.
bool UpgradeOne(const std::string& File, const String& Password, TFormat2Keys& Keys, const TCliOutput& Output)
{
    if (!IsValidUtf8(File)) {
        ReportFailure(Output, File, "the file name is not valid UTF-8");
        return false;
    }
    const String Path = Utf8ToString(File);
    const std::filesystem::path Native = PathFromString(Path);
    // Counts as done without trying the password, so a list can be run again and a file named
    // twice does not fail the second time.
    if (IsFormat2File(Native)) {
        Output.Err << CliProgramName << ": " << File << ": already in format 2; left as it is\n" << std::flush;
        return true;
    }
    const TFileStatus Before = GetFileStatus(Native);
    TMemoryStream Plain;
    TFileReport Report;
    int64_t Result;
    {
        // The line lives only inside this block, so it is gone before a message below goes to the
        // same stream.
        auto Progress = ProgressFor(Output, File);
        Result = DecryptContainerToBytes(Path, Password, Plain, Progress ? Progress->Proc() : TProgressProc(),
                                         Report);
    }
    if (InterruptRequested()) {
        ReportFailure(Output, File, std::string(AbortedReason) + LeftAsItWas);
        return false;
    }
    if (Result <= 0 || Report.Cause != fcNone) {
        // With no container there, the words about a file left as it was would be untrue.
        const bool NoContainer = Report.Cause == fcNotFound || Report.Cause == fcNotRegular;
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File) + (NoContainer ? "" : LeftAsItWas));
        return false;
    }
    // The fill can show a wrong password only if the last block has some: 33 bytes of text leave
    // 15 of fill, while 32 leave none, so then the bytes themselves are looked at.
    if (Result % 16 == 0 && !LooksLikeText(Plain)) {
        ReportFailure(Output, File,
                      std::string("the password cannot be confirmed for this container (what it decrypts to is "
                                  "not text)") +
                          LeftAsItWas);
        return false;
    }
    if (!SameFileAsRead(Before, GetFileStatus(Native))) {
        ReportFailure(Output, File, std::string("the container changed while it was read") + LeftAsItWas);
        return false;
    }
    Result = ReplaceWithContainer2(Native, Plain, Keys, Report);
    if (Result <= 0) {
        const bool Stopped = InterruptRequested() || Report.Cause == fcAborted;
        ReportFailure(Output, File,
                      (Stopped ? std::string(AbortedReason) : FailureReason(ccUpgrade, Report, File)) + LeftAsItWas);
        return false;
    }
    // The interrupt came too late to stop the replacement: the file counts as done, though the run
    // still ends with the interrupt's status.
    if (InterruptRequested())
        ReportFailure(Output, File, "stopped as the new container was put in place: it is now in format 2");
    return true;
}

} // namespace

int RunDecrypt2(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    const std::string& File = Arguments.Files.front();
    const String Path = Utf8ToString(File);
    TFormat2Keys Keys(Password);
    TFileReport Report;
    const auto Decrypt = [&](const TPlainSink& Sink) {
        auto Progress = ProgressFor(Output, File);
        return DecryptContainer2ToSink(Path, Keys, Sink, Progress ? Progress->Proc() : TProgressProc(), Report);
    };

    // A text's encoding shows only at its end, so text goes out in a second pass. The first one also
    // verifies the whole container: a damaged one prints no line.
    std::optional<TTextEncoding> Encoding;
    // Positive so that raw output, which skips the first pass, meets the condition for the writing
    // pass.
    int64_t Result = 1;
    if (!Arguments.Raw) {
        TTextEncodingScan Scan;
        Result = Decrypt([&Scan](const uint8_t* Data, size_t Size) {
            Scan.Add(std::span<const uint8_t>(Data, Size));
            return true;
        });
        // Set even when the scan pass failed; the checks below then keep the writing pass from
        // starting and return before Text is finished.
        Encoding = Scan.Encoding();
    }
    bool Released = false;
    std::optional<TTextWriter> Text;
    if (Encoding)
        Text.emplace(Output.Out, *Encoding);
    if (Result > 0 && Report.Cause == fcNone && !InterruptRequested()) {
        Result = Decrypt([&](const uint8_t* Data, size_t Size) {
            Released = true;
            if (Text)
                return Text->Add(std::span<const uint8_t>(Data, Size));
            Output.Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
            return static_cast<bool>(Output.Out);
        });
    }
    // Sends out what is buffered ahead of the messages below, and lets a late write error show in
    // the stream's state.
    Output.Out.flush();
    const std::string Partly =
        Released ? "; what was written before it is only the verified beginning of the text" : std::string();
    if (InterruptRequested()) {
        ReportFailure(Output, File, AbortedReason + Partly);
        return InterruptedExitStatus();
    }
    // The stream's state tells a failed write from another I/O error, which goes on to the general
    // message below.
    if (Report.Cause == fcIoError && !Output.Out) {
        ReportFailure(Output, File, "cannot write the text to standard output");
        return CliExitFailure;
    }
    if (Result <= 0 || Report.Cause != fcNone) {
        ReportFailure(Output, File, FailureReason(ccDecrypt, Report, File) + Partly);
        return CliExitFailure;
    }
    if (!(Text ? Text->Finish() : static_cast<bool>(Output.Out.flush()))) {
        ReportFailure(Output, File, "cannot write the text to standard output");
        return CliExitFailure;
    }
    return CliExitSuccess;
}

int RunUpgrade(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output)
{
    // A password that the original key cannot hold opens no original container.
    if (!PasswordFitsAnsiCodePage(Password)) {
        Output.Err << CliProgramName
                   << ": the password has characters outside Windows-1252, which no original container's key "
                      "can hold; nothing was changed\n";
        return CliExitFailure;
    }
    TFormat2Keys Keys(Password);
    bool AllDone = true;
    for (const std::string& File : Arguments.Files) {
        // Files not yet begun get no message. A file that merely failed does not end the loop.
        if (InterruptRequested())
            break;
        if (!UpgradeOne(File, Password, Keys, Output))
            AllDone = false;
    }
    if (InterruptRequested())
        return InterruptedExitStatus();
    return AllDone ? CliExitSuccess : CliExitFailure;
}
