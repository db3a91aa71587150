#include "platform/files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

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

} // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& Target) : FTarget(ResolveTarget(Target))
{
    const std::filesystem::path Folder = FTarget.parent_path();
    std::string Hidden(1, '.');
    Hidden += FTarget.filename().native();
    for (int Attempt = 0;; ++Attempt) {
        FTemporary = Folder / (Hidden + UniqueSuffix());
        try {
            FStream = std::make_unique<TFileStream>(FTemporary, fmCreateNew);
            FStream->SetWriteBehind(true);
            break;
        } catch (const EFOpenError& Error) {
            if (Error.ErrorCode() != EEXIST || Attempt >= 100)
                throw;
        }
    }
    // A replaced file keeps its permissions.
    struct stat Info
    {
    };
    if (::stat(FTarget.c_str(), &Info) == 0 && S_ISREG(Info.st_mode))
        ::chmod(FTemporary.c_str(), Info.st_mode & 07777);
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    Abort();
}

bool TAtomicFileWriter::Commit()
{
    if (!FStream)
        return false;
    const bool Written = FStream->Sync() && FStream->Close();
    FStream.reset();
    if (!Written || ::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
        ::unlink(FTemporary.c_str());
        return false;
    }
    return SyncDirectory(FTarget.parent_path());
}

void TAtomicFileWriter::Abort()
{
    if (!FStream)
        return;
    (void)FStream->Close();
    FStream.reset();
    ::unlink(FTemporary.c_str());
}
