#include <filesystem>
#include <system_error>

#include "crypto/Container.h"
#include "crypto/ContainerCauses.h"
#include "platform/files/FileSystem.h"

TFileCause DeleteEncryptedSource(const String& SourcePath, const TFileReport& Report)
{
    if (Report.Cause == fcSourceChanged || Report.Cause == fcSourceIsLink)
        return Report.Cause;
    const std::filesystem::path Source = PathFromString(SourcePath);
    // Deleting a link would keep the text where it points and only look as if it were gone.
    const TFileStatus Now = GetFileStatus(Source, false);
    if (Now.Kind == fkLink)
        return fcSourceIsLink;
    if (SourceChanged(Now, Report))
        return fcSourceChanged;
    return DeleteFile(Source) ? fcNone : fcDeleteFailed;
}

bool TBatchTargets::SameContainer(const TClaim& Earlier, const TClaim& Later)
{
    if (Earlier.File && Later.File && *Earlier.File == *Later.File)
        return true;
    if (Earlier.Name != Later.Name)
        return false;
    if (Earlier.Folder && Later.Folder)
        return *Earlier.Folder == *Later.Folder;
    std::error_code Error;
    return std::filesystem::absolute(Earlier.Path, Error).lexically_normal() ==
           std::filesystem::absolute(Later.Path, Error).lexically_normal();
}

bool TBatchTargets::Claim(const String& TargetPath)
{
    TClaim Later;
    Later.Path = PathFromString(TargetPath);
    const std::filesystem::path Folder = Later.Path.parent_path();
    Later.Folder = GetFileIdentity(Folder.empty() ? std::filesystem::path(".") : Folder);
    Later.Name = Later.Path.filename().native();
    Later.File = GetFileIdentity(Later.Path);
    for (TClaim& Earlier : FClaimed) {
        if (!Earlier.File)
            Earlier.File = GetFileIdentity(Earlier.Path);
        if (SameContainer(Earlier, Later))
            return false;
    }
    FClaimed.push_back(std::move(Later));
    return true;
}
