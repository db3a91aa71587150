#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "crypto/Container.h"
#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"

class TMemoryStream;
class TStringList;

// File operations of the second format. Results as for the original's: the plain size above 0 on
// success; 0 for an empty text; vykErrNoSource, vykErrException (open, read or write) or vykErrTransform
// (refused or failed authentication) otherwise, with the cause in Report.

// True when the file at Path begins with the second format's magic and tag.
bool IsFormat2File(const std::filesystem::path& Path);

// Encrypts the file at SourcePath into a container at TargetPath that takes its name only when complete
// and on disk. Checks and Report as for the original's EncryptFileToContainer.
int64_t EncryptFileToContainer2(const String& SourcePath, const String& TargetPath, TFormat2Keys& Keys,
                                const TProgressProc& Progress, TFileReport& Report);

// Streams the verified chunks of the container at Path to Sink. On failure Sink has had a verified
// prefix at most, which a caller that cannot take it back must discard.
int64_t DecryptContainer2ToSink(const String& Path, TFormat2Keys& Keys, const TPlainSink& Sink,
                                const TProgressProc& Progress, TFileReport& Report);

// What becomes of a container's whole plain text once its final chunk has been verified.
using TFormat2TakePlain = std::function<void(TMemoryStream& Plain, int64_t PlainSize)>;
// Decrypts in memory and hands the whole text to Take only when every chunk was verified; on any
// failure Take is not called and the partial text is wiped.
int64_t DecryptContainer2(const std::filesystem::path& Container, TFormat2Keys& Keys, const TFormat2TakePlain& Take,
                          const TProgressProc& Progress, TFileReport& Report);
// The same with a password of its own, for the original format's readers that meet a second-format file.
int64_t DecryptContainer2(const std::filesystem::path& Container, const String& Password, const TFormat2TakePlain& Take,
                          const TProgressProc& Progress, TFileReport& Report);
