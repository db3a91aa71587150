#include "crypto/EncryptionBatch.h"

#include "crypto/Format2Keys.h"

TEncryptionBatch::TEncryptionBatch(int Format, const String& Password)
{
    FKey.Format = Format;
    FKey.Password = &Password;
    if (Format == 2) {
        FKeys2 = std::make_unique<TFormat2Keys>(Password);
        FKey.Keys2 = FKeys2.get();
    }
}

TEncryptionBatch::~TEncryptionBatch() = default;

TFileCause TEncryptionBatch::PrepareKeys()
{
    if (FKeys2 == nullptr)
        return fcNone;
    if (!FKeys2->Usable())
        return fcPasswordUnusable;
    TFormat2Salt Salt{};
    return FKeys2->ForWriting(Salt) == nullptr ? fcNoMemory : fcNone;
}

TBatchEntry TEncryptionBatch::Encrypt(const String& SourcePath, const String& TargetPath, const TProgressProc& Progress,
                                      const TEntryQuestions& Ask)
{
    const TBatchClaim Claim = FTargets.Claim(SourcePath, TargetPath);
    if (Claim.Result != crClaimed) {
        TBatchEntry Refused;
        Refused.Cause = Claim.Result == crSameText ? fcSameText : fcCollision;
        Refused.Report.Cause = Refused.Cause;
        Refused.Earlier = FClaimOwners[Claim.Earlier];
        FEntries.push_back(Refused);
        return Refused;
    }
    FClaimOwners.push_back(FEntries.size());
    TFileReport Report;
    const int64_t Result = EncryptFileToContainer(SourcePath, TargetPath, FKey, Progress, Report);
    FEntries.push_back(Judged(SourcePath, Result, Report, Ask));
    return FEntries.back();
}

TBatchEntry TEncryptionBatch::Judged(const String& SourcePath, int64_t Result, TFileReport Report,
                                     const TEntryQuestions& Ask)
{
    TBatchEntry Entry;
    Entry.Cause = Report.Cause;
    const bool WasStopped = Ask.Stopped && Ask.Stopped();
    // An empty text has a container only in the second format, which says so with no cause.
    const bool Written = Result > 0 || (Result == 0 && Report.Cause == fcNone);
    if (!Written) {
        Entry.Outcome = WasStopped ? eoStopped : eoFailed;
    } else if (Report.Cause != fcNone) {
        // The container holds the text as it was read, which is not the text there now.
        Entry.Outcome = eoKept;
    } else if (WasStopped) {
        // A stop that came while the container took its name could no longer discard it; nothing more
        // is done after a stop.
        Entry.Outcome = eoKept;
        Entry.Cause = fcAborted;
    } else if (Ask.DeleteText && Ask.DeleteText()) {
        Entry.Cause = DeleteEncryptedSource(SourcePath, Report);
        Entry.Deleted = Entry.Cause == fcNone;
        Entry.Outcome = Entry.Deleted ? eoEncrypted : eoKept;
    } else {
        Entry.Outcome = eoEncrypted;
    }
    Entry.Report = std::move(Report);
    return Entry;
}
