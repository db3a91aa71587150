#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/ContainerSave.h"
#include "crypto/FileReport.h"
#include "crypto/ProgressProc.h"
#include "util/String.h"

class TFormat2Keys;

// Deletes the text file after its container was written, only when it is still the file that the
// encryption read (Report's source fields) and not a symbolic link. fcNone on success, otherwise
// fcSourceChanged, fcSourceIsLink or fcDeleteFailed; the text is kept on every failure.
TFileCause DeleteEncryptedSource(const String& SourcePath, const TFileReport& Report);

// What a claim of a container name found among the earlier claims of the run.
enum TClaimResult {
    crClaimed,   // the name is this file's now
    crCollision, // an earlier file of the run writes the same container
    crSameText,  // an earlier entry of the run named the same text file (and so the same container)
};

struct TBatchClaim
{
    TClaimResult Result = crClaimed;
    std::size_t Earlier = 0; // crCollision, crSameText: the index of the earlier claim, counted from 0
};

// The container names claimed within one run, so that two inputs never write the same container.
class TBatchTargets
{
public:
    // True when no earlier file of this run claimed TargetPath: the same name in the same folder, also
    // reached by another path, another name of the same file (a hard link, or a name that a case-blind
    // file system takes for the same), or a symbolic link that leads where an earlier name leads.
    [[nodiscard]] bool Claim(const String& TargetPath);
    // The same, telling apart a text named twice. Only a crClaimed claim counts as a claim of the run.
    [[nodiscard]] TBatchClaim Claim(const String& SourcePath, const String& TargetPath);

private:
    // Where a name leads, recorded when it is claimed, before anything of the run replaced it.
    struct TLocation
    {
        std::filesystem::path Path; // absolute, links resolved as far as they lead
        std::optional<TFileIdentity> Folder;
        std::string Name;
        std::optional<TFileIdentity> File;
    };
    struct TClaim
    {
        TLocation Target;
        std::optional<TLocation> Source;
    };
    static TLocation LocationOf(const String& Path);
    static bool SameLocation(const TLocation& Earlier, const TLocation& Later);

    std::vector<TClaim> FClaimed;
};

// What became of one entry of an encryption run.
enum TEntryOutcome {
    eoEncrypted, // the container is written, and the text deleted where that was asked for
    eoKept,      // the container is written, but the text is kept: Cause says why
    eoFailed,    // no container was written (one there before is as it was), the text is kept: Cause says why
    eoStopped,   // the run was stopped while this entry was written: no container, the text kept
};

struct TBatchEntry
{
    TEntryOutcome Outcome = eoFailed;
    // eoKept: fcSourceChanged, fcSourceIsLink, fcSourceHasLinks, fcDeleteFailed, or fcAborted for a stop
    // that came only once the container had its name. eoFailed: the engine's cause, fcCollision or
    // fcSameText.
    TFileCause Cause = fcNone;
    TFileReport Report;   // the writing's report; Report.Role tells whether Cause is about the container
    bool Deleted = false; // the text file was deleted
    // fcCollision, fcSameText: the entry of this run (counted from 0) that claimed the container first.
    std::size_t Earlier = 0;
};

// What the run asks its front end once an entry's container is written, so that a change made while
// the entry was written counts for it.
struct TEntryQuestions
{
    std::function<bool()> DeleteText; // whether the text is to be deleted; none: it is kept
    std::function<bool()> Stopped;    // whether the run was stopped; none: it never is
};

// One run over several texts, each into its own container: the names claimed by text and container,
// the key made once for the whole run, the text deleted only where that keeps it safe, and each
// entry's outcome judged alike for every front end.
class TEncryptionBatch
{
public:
    // Format 1 writes under Password, which must outlive the run; format 2 stretches it once, for the
    // first container written or on PrepareKeys.
    TEncryptionBatch(int Format, const String& Password);
    // A password made for the call would be gone before the first container.
    TEncryptionBatch(int Format, String&& Password) = delete;
    ~TEncryptionBatch();
    TEncryptionBatch(const TEncryptionBatch&) = delete;
    TEncryptionBatch& operator=(const TEncryptionBatch&) = delete;

    // The run's second-format keys, so that a front end can stretch them its own way; null in format 1.
    TFormat2Keys* Keys2() const { return FKeys2.get(); }
    // Stretches the second format's keys now: fcNone, fcPasswordUnusable or fcNoMemory. fcNone in format 1.
    TFileCause PrepareKeys();

    // Encrypts the text at SourcePath into TargetPath, unless an earlier entry of the run claimed that
    // container. Once the container is complete, the text is deleted when Ask says so, unless it changed
    // meanwhile, is a link or has other names, or the run was stopped.
    TBatchEntry Encrypt(const String& SourcePath, const String& TargetPath, const TProgressProc& Progress,
                        const TEntryQuestions& Ask);
    // The run's key, for a text that comes from memory rather than a file.
    const TWriteKey& Key() const { return FKey; }
    // An earlier entry of this run, by its number.
    const TBatchEntry& Entry(std::size_t Index) const { return FEntries.at(Index); }

private:
    static TBatchEntry Judged(const String& SourcePath, int64_t Result, TFileReport Report, const TEntryQuestions& Ask);

    std::unique_ptr<TFormat2Keys> FKeys2;
    TWriteKey FKey;
    TBatchTargets FTargets;
    std::vector<std::size_t> FClaimOwners; // for each claim of FTargets, the entry that made it
    std::vector<TBatchEntry> FEntries;
};
