/*
 * Both calls only borrow the caller's Keys, so a password stretched for one container serves later
 * ones with the same salt and cost; the shared container routines do the rest.
 */
#include "crypto/Format2File.h"

#include "crypto/ContainerSave.h"
#include "crypto/Format2Reader.h"

int64_t EncryptFileToContainer2(const String& SourcePath, const String& TargetPath, TFormat2Keys& Keys,
                                const TProgressProc& Progress, TFileReport& Report)
{
    return EncryptFileToContainer(SourcePath, TargetPath, TWriteKey{2, nullptr, &Keys}, Progress, Report);
}

int64_t DecryptContainer2ToSink(const String& Path, TFormat2Keys& Keys, const TPlainSink& Sink,
                                const TProgressProc& Progress, TFileReport& Report)
{
    TFormat2Reader Reader;
    // The password stays empty because Keys already holds it.
    return ReadContainerToSink(Reader, Path, {String(), &Keys}, Sink, Progress, Report);
}
