#include "crypto/EncryptionBatch.h"

#include <filesystem>
#include <system_error>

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
    // Removing one of several names would leave the text readable under the others.
    if (Now.LinkCount > 1)
        return fcSourceHasLinks;
    if (SourceChanged(Now, Report))
        return fcSourceChanged;
    return DeleteFile(Source) ? fcNone : fcDeleteFailed;
}

TBatchTargets::TLocation TBatchTargets::LocationOf(const String& Path)
{
    TLocation Location;
    std::error_code Error;
    // A link at the name is followed as well, also one that leads to a name not there yet.
    const std::filesystem::path Given = std::filesystem::absolute(PathFromString(Path), Error).lexically_normal();
    Location.Path = std::filesystem::weakly_canonical(Given, Error);
    if (Error)
        Location.Path = Given;
    Location.Folder = GetFileIdentity(Location.Path.parent_path());
    Location.Name = Location.Path.filename().native();
    Location.File = GetFileIdentity(Location.Path);
    return Location;
}

bool TBatchTargets::SameLocation(const TLocation& Earlier, const TLocation& Later)
{
    if (Earlier.File && Later.File && *Earlier.File == *Later.File)
        return true;
    if (Earlier.Name != Later.Name)
        return false;
    if (Earlier.Folder && Later.Folder)
        return *Earlier.Folder == *Later.Folder;
    return Earlier.Path == Later.Path;
}

bool TBatchTargets::Claim(const String& TargetPath)
{
    return Claim(String(), TargetPath).Result == crClaimed;
}

TBatchClaim TBatchTargets::Claim(const String& SourcePath, const String& TargetPath)
{
    TClaim Later{LocationOf(TargetPath), std::nullopt};
    if (!SourcePath.empty())
        Later.Source = LocationOf(SourcePath);
    for (std::size_t Index = 0; Index < FClaimed.size(); ++Index) {
        TClaim& Earlier = FClaimed[Index];
        // A container written since its claim is also known by what it is; a case-blind file system
        // shows two names of one file only then.
        if (!Earlier.Target.File)
            Earlier.Target.File = GetFileIdentity(Earlier.Target.Path);
        if (!SameLocation(Earlier.Target, Later.Target))
            continue;
        const bool SameText = Earlier.Source && Later.Source && SameLocation(*Earlier.Source, *Later.Source);
        return {SameText ? crSameText : crCollision, Index};
    }
    FClaimed.push_back(std::move(Later));
    return {crClaimed, FClaimed.size() - 1};
}
