#pragma once

#include <filesystem>
#include <memory>

#include "platform/files/FileStream.h"

// Writes a file that takes the target's name only when Commit succeeds, so that a failed, abandoned or
// killed write leaves any earlier file of that name intact and no partial file behind.
//
// The file is created without a name (O_TMPFILE) where the file system allows it: a process killed
// half-way then leaves nothing at all. Elsewhere it is written under a hidden temporary name beside the
// target (AtomicTemporary.h). Only a kill that cannot be held back, in the instant between naming the
// file and renaming it, leaves such a temporary; the next writer into that folder removes it. A target
// that is a symbolic link is replaced where the link points.
class TAtomicFileWriter
{
public:
    // Creates the file; raises EFOpenError when it cannot. AllowUnnamed false takes the temporary name
    // even where an unnamed file could be made, as on file systems without them. The file never has a
    // permission bit that ModeLimit lacks: a new one gets 0666 less the umask, a replacement the mode of
    // the file it replaces, both within ModeLimit from the moment it is created.
    explicit TAtomicFileWriter(const std::filesystem::path& Target, bool AllowUnnamed = true,
                               unsigned ModeLimit = 07777);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    TFileStream& Stream() { return *FStream; }
    const std::filesystem::path& TargetPath() const { return FTarget; }
    // Empty while the file has no name.
    const std::filesystem::path& TemporaryPath() const { return FTemporary; }

    // Flushes and syncs the file, puts it in the target's place in one atomic step and syncs the folder.
    // False when the file did not take the target's place (ErrorCode tells why); the target is then as it
    // was and no file is left behind. A folder sync that the file system does not support is no failure.
    [[nodiscard]] bool Commit();
    // Drops what was written; the target stays as it was.
    void Abort();
    // The system's error number of the step that failed, 0 when none did.
    int ErrorCode() const { return FError; }

private:
    bool PlaceUnnamed();
    bool PlaceNamed();

    std::filesystem::path FTarget;
    std::filesystem::path FTemporary;
    std::unique_ptr<TFileStream> FStream;
    int FError = 0;
};
