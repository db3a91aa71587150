#include "platform/files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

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

std::string UniqueSuffix()
{
    static std::atomic<unsigned> Counter{0};
    const auto Ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char Text[64];
    std::snprintf(Text, sizeof Text, ".%d-%u-%llx.tmp", static_cast<int>(::getpid()), Counter++,
                  static_cast<unsigned long long>(Ticks) & 0xFFFFFFu);
    return Text;
}

// ".name.vyk.<unique>.tmp" where that fits the file system's name limit; a name near the limit gets
// a short one, so that every name that fits can be written.
std::filesystem::path TemporaryName(const std::filesystem::path& Target)
{
    const std::string Suffix = UniqueSuffix();
    std::string Name = "." + Target.filename().native() + Suffix;
    if (Name.size() > NAME_MAX)
        Name = ".vyk" + Suffix;
    return Target.parent_path() / Name;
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
            Create(TemporaryName(Target));
            return;
        } catch (const EFOpenError& Error) {
            if (Error.ErrorCode() != EEXIST || Attempt >= 100)
                throw;
        }
    }
}

} // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& Target, bool AllowUnnamed)
    : FTarget(ResolveTarget(Target))
{
    if (!NameFits(FTarget))
        throw EFOpenError("name too long: " + FTarget.string(), ENAMETOOLONG);
    if (AllowUnnamed)
        FStream = TFileStream::CreateUnnamed(FTarget.parent_path());
    if (!FStream)
        CreateWithTemporaryName(FTarget, [this](const std::filesystem::path& Name) {
            FStream = std::make_unique<TFileStream>(Name, fmCreateNew);
            FTemporary = Name;
        });
    FStream->SetWriteBehind(true);
    // A replaced file keeps its permissions.
    struct stat Info
    {
    };
    if (::stat(FTarget.c_str(), &Info) == 0 && S_ISREG(Info.st_mode))
        FStream->SetMode(Info.st_mode & 07777);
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
// a hard link cannot replace a name, so the file gets a short temporary name first.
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
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::filesystem::path Name = TemporaryName(FTarget);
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

bool TAtomicFileWriter::PlaceNamed()
{
    if (!FStream->Close()) {
        FError = FStream->FailError() != 0 ? FStream->FailError() : EIO;
        return false;
    }
    FStream.reset();
    if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
        FError = errno;
        ::unlink(FTemporary.c_str());
        FTemporary.clear();
        return false;
    }
    FTemporary.clear();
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
