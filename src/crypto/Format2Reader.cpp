#include "crypto/Format2Reader.h"

#include <new>

#include "crypto/ContainerCauses.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"

TFormat2Reader::TFormat2Reader() = default;

TFormat2Reader::~TFormat2Reader() = default;

TFileIdentity TFormat2Reader::Identity() const
{
    return FSource ? FSource->Identity() : TFileIdentity();
}

TFileStatus TFormat2Reader::Status() const
{
    return FSource ? FSource->Status() : TFileStatus();
}

TFileCause TFormat2Reader::Begin()
{
    FSource->SetPosition(0);
    return FDecryptor.Begin(*FSource, *FKeys);
}

TFileCause TFormat2Reader::Open(const String& Path, const TReaderKey& Key, TFileReport& Report, const TReadPolicy&)
{
    Report = TFileReport();
    FSource.reset();
    FReady = false;
    FFailCause = fcNone;
    FPlainSize = 0;
    const std::filesystem::path Container = PathFromString(Path);
    if (RefuseSource(GetFileStatus(Container), Report))
        return Report.Cause;
    // Chosen by its mark, the file is in this format whatever else is wrong with it.
    Report.Format = 2;
    try {
        FSource = std::make_unique<TFileStream>(Container, fmOpenRead);
        if (Key.Keys2 != nullptr) {
            FKeys = Key.Keys2;
        } else {
            FOwnKeys.emplace(Key.Password);
            FKeys = &*FOwnKeys;
        }
        const TFileCause Cause = Begin();
        Report.StatedSize = static_cast<int64_t>(FDecryptor.PlainSize());
        // The file stays held, as it was found, until the reader ends.
        if (Cause != fcNone)
            return Report.Cause = Cause;
        FReady = true;
        FPlainSize = Report.StatedSize;
        Report.BodySize = FPlainSize;
        // The key check passed: every later failure is damage, not a wrong password.
        Report.Proof = ppProven;
        return fcNone;
    } catch (const EFOpenError& Error) {
        FSource.reset();
        OpenFailed(Error, frSource, Report);
        return Report.Cause;
    } catch (const std::bad_alloc&) {
        FSource.reset();
        return Report.Cause = fcNoMemory;
    } catch (...) {
        FSource.reset();
        return Report.Cause = fcIoError;
    }
}

void TFormat2Reader::Rewind()
{
    FFailCause = fcNone;
    if (!FReady)
        return;
    try {
        FFailCause = Begin();
    } catch (...) {
        FFailCause = fcIoError;
    }
}

bool TFormat2Reader::Next(std::span<const uint8_t>& Piece)
{
    Piece = {};
    // Empty chunks (only an empty text has one) are verified but hand out nothing.
    while (FReady && !Failed() && !FDecryptor.AtEnd()) {
        if (const TFileCause Cause = FDecryptor.Pull(Piece); Cause != fcNone) {
            FFailCause = Cause;
            Piece = {};
            return false;
        }
        if (FProgress)
            FProgress(*FSource);
        if (!Piece.empty())
            return true;
    }
    return false;
}
