#pragma once

#include <filesystem>
#include <memory>

#include "platform/files/FileStream.h"

// Writes a file under a temporary name beside its target and puts it in the target's place only when
// Commit succeeds, so that a failed or abandoned write leaves any earlier file of that name intact and
// no partial file behind. A target that is a symbolic link is replaced where the link points.
class TAtomicFileWriter
{
public:
    // Creates the temporary file, opened exclusively; raises EFOpenError when it cannot.
    explicit TAtomicFileWriter(const std::filesystem::path& Target);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    TFileStream& Stream() { return *FStream; }
    const std::filesystem::path& TargetPath() const { return FTarget; }
    const std::filesystem::path& TemporaryPath() const { return FTemporary; }

    // Flushes, syncs and closes the file, renames it over the target and syncs the folder.
    // False when any step fails; the temporary file is then gone and the target as it was.
    [[nodiscard]] bool Commit();
    // Drops what was written; the target stays as it was.
    void Abort();

private:
    std::filesystem::path FTarget;
    std::filesystem::path FTemporary;
    std::unique_ptr<TFileStream> FStream;
};
