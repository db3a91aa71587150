#include "platform/files/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/AtomicTemporary.h"
#include "platform/process/SignalInstall.h"

namespace {

std::filesystem::path ResolveTarget(const std::filesystem::path& Target)
{
    std::error_code Error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(Target, Error))) {
        const std::filesystem::path Resolved = std::filesystem::weakly_canonical(Target, Error);
        if (!Error)
            return Resolved;
    }
    return Target;
}

// A name that fits: the final name must be no longer than the file system allows.
bool NameFits(const std::filesystem::path& Target)
{
    return Target.filename().native().size() <= NAME_MAX;
}

// Creates a hidden temporary file beside Target, retrying while a name is taken.
template <typename TCreate> void CreateWithTemporaryName(const std::filesystem::path& Target, TCreate Create)
{
    for (int Attempt = 0;; ++Attempt) {
        try {
            Create(TemporaryNameFor(Target));
            return;
        } catch (const EFOpenError& Error) {
            if (Error.ErrorCode() != EEXIST || Attempt >= 100)
                throw;
        }
    }
}

} // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& Target, bool AllowUnnamed, unsigned ModeLimit)
    : FTarget(ResolveTarget(Target))
{
    if (!NameFits(FTarget))
        throw EFOpenError("name too long: " + FTarget.string(), ENAMETOOLONG);
    RemoveStaleTemporaries(FTarget.parent_path());
    // Created within the limit, so that no other user can open it before the content is written.
    const unsigned CreateMode = 0666 & ModeLimit;
    if (AllowUnnamed)
        FStream = TFileStream::CreateUnnamed(FTarget.parent_path(), CreateMode);
    if (!FStream)
        CreateWithTemporaryName(FTarget, [this, CreateMode](const std::filesystem::path& Name) {
            FStream = std::make_unique<TFileStream>(Name, fmCreateNew, true, false, CreateMode);
            FTemporary = Name;
        });
    FStream->SetWriteBehind(true);
    // A replaced file keeps its permissions, as far as the limit allows.
    struct stat Info
    {
    };
    if (::stat(FTarget.c_str(), &Info) == 0 && S_ISREG(Info.st_mode))
        FStream->SetMode(Info.st_mode & 07777 & ModeLimit);
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    Abort();
}

bool TAtomicFileWriter::Commit()
{
    if (!FStream)
        return false;
    if (!FStream->Sync()) {
        FError = FStream->FailError() != 0 ? FStream->FailError() : EIO;
        Abort();
        return false;
    }
    const bool Placed = FTemporary.empty() ? PlaceUnnamed() : PlaceNamed();
    if (!Placed) {
        Abort();
        return false;
    }
    // The rename is the commit; after it only an I/O error of the folder means the name may be lost.
    if (!SyncDirectory(FTarget.parent_path())) {
        FError = EIO;
        return false;
    }
    return true;
}

// A missing target takes the name directly. A present one is replaced by a rename, which is atomic;
// a hard link cannot replace a name, so the file gets a temporary name first, and the rename follows at
// once with signals held back. Only a kill that cannot be held back (or a power cut) can leave the
// temporary behind; the next writer into the folder removes it.
bool TAtomicFileWriter::PlaceUnnamed()
{
    if (FStream->LinkAs(FTarget)) {
        (void)FStream->Close();
        FStream.reset();
        return true;
    }
    if (errno != EEXIST) {
        FError = errno;
        return false;
    }
    const TSignalsHeld Held;
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::filesystem::path Name = TemporaryNameFor(FTarget);
        if (FStream->LinkAs(Name)) {
            FTemporary = Name;
            return PlaceNamed();
        }
        if (errno != EEXIST)
            break;
    }
    FError = errno;
    return false;
}

// Renamed before it is closed: the file is synced, and its lock tells any other writer that it is not
// left over until it has its name.
bool TAtomicFileWriter::PlaceNamed()
{
    if (!FStream->Flush()) {
        FError = FStream->FailError() != 0 ? FStream->FailError() : EIO;
        return false;
    }
    if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
        FError = errno;
        ::unlink(FTemporary.c_str());
        FTemporary.clear();
        return false;
    }
    FTemporary.clear();
    (void)FStream->Close(); // synced before; nothing is left to write
    FStream.reset();
    return true;
}

void TAtomicFileWriter::Abort()
{
    if (FStream) {
        (void)FStream->Close();
        FStream.reset();
    }
    if (!FTemporary.empty()) {
        ::unlink(FTemporary.c_str());
        FTemporary.clear();
    }
}
