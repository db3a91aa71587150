#pragma once

#include <cstdint>
#include <optional>

#include "platform/files/FileSystem.h"
#include "util/String.h"

// Why a file operation ended as it did, beyond its result code, so that both front ends can say it in
// words. Front ends map each cause to their own text; the engine never formats messages.
enum TFileCause {
    fcNone,                  // success
    fcNotFound,              // no file at the path
    fcNotRegular,            // a folder, device, FIFO or socket (directly or through a link)
    fcEmpty,                 // an empty text: nothing to encrypt
    fcTooShort,              // fewer bytes than a container header
    fcBadMagic,              // the first three bytes are not "VYK"
    fcBadTag,                // the tag is not the container tag
    fcNegativeSize,          // the header states a negative plain size
    fcBodyNotBlocks,         // the body is not a whole number of 16-byte blocks
    fcIncomplete,            // the body holds fewer bytes than the header states (the text so far is given)
    fcWrongPassword,         // the zero fill of the last block did not decrypt to zeros
    fcTooLarge,              // beyond the size limit of the container's format
    fcNoAccess,              // permission denied
    fcInUse,                 // another program holds the file open
    fcDiskFull,              // no space left while writing the container
    fcIoError,               // a read or write failed otherwise
    fcAborted,               // stopped by the user
    fcSameFile,              // the container would be the text file itself
    fcNameTooLong,           // the container name does not fit the file system
    fcPasswordNotInCodePage, // the password has characters the key's code page lacks
    fcSourceChanged,         // the text changed while it was encrypted: container written, text kept
    fcSourceIsLink,          // the text is a symbolic link: container written, link not deleted
    fcSourceHasLinks,        // the text has other hard links: container written, text not deleted
    fcLinkLoop,              // symbolic links that lead round in a circle (or too many in a row)
    fcUnknownVersion,        // a second-format container of a version below any that was ever written
    fcDeleteFailed,          // container written, but the text could not be deleted
    fcCollision,             // another file of the same batch already took this container name
    fcTargetLink,            // the container name is a symbolic link that leads to no container (FoundKind: to what)
    fcSourceShrank,          // the text became shorter while it was read: no container written, the text kept
    fcNoMemory,              // not enough memory
    fcSameText,              // the same text file was named earlier in the same batch
    fcUnsupportedVersion,    // a second-format container of a version this program does not know
    fcHeaderDamaged,         // the second format's header does not match its checksum
    fcParamsOutOfRange,      // key-derivation parameters or size beyond what a reader accepts
    fcChunkDamaged,          // a chunk failed authentication: changed, reordered or replaced
    fcTruncated,             // the container ends before its final chunk (cut, or a chunk removed)
    fcTrailingData,          // bytes after the final chunk
    fcKeyCheckFailed,        // the second format's key check failed: a wrong password, or a damaged header
    fcPasswordUnusable,      // the password could not be brought into its normal form (Unicode library failure)
    fcUnproven,              // upgrade: the original format cannot prove this password (Report.Proof says why)
    fcHardLinked,            // the file has other hard links, which would keep the old content under their names
    fcOriginalFormat,        // a container in the original format where only the second format is accepted
    fcNotText,               // upgrade of an unproven container: what it decrypts to is not text
    fcContainerChanged,      // upgrade: the container changed while it was read
    fcVerifyFailed,          // upgrade: the new container did not read back as the text
    fcTargetNotContainer,    // saving: the name is taken by a file that is not a container
    // Not a cause: the number of causes, which the front ends' text tables are checked against. A new
    // cause goes above it.
    fcCauseCount
};

// The file that a cause is about: the one read (text or container) or the container being written.
enum TFileRole {
    frSource,
    frTarget,
};

// How far a decryption proved that its password is the one the container was written with. Only a
// proven password may seal a text again without being typed twice.
enum TPasswordProof {
    ppNone,            // nothing was decrypted far enough to tell
    ppProven,          // the key check of the second format, or a long enough zero fill under a password held whole
    ppShortFill,       // original format: the text's last block leaves fewer zero bytes than prove a key
    ppExtraBlocks,     // original format: whole blocks beyond the stated size, so the fill is never checked
    ppPasswordCut,     // original format: the key is proven, but the password is longer than the key holds
    ppPasswordReplaced // original format: the key is proven, but characters of the password became '?'
};

// What a file operation reports beside its result.
struct TFileReport
{
    TFileCause Cause = fcNone;
    TFileRole Role = frSource;
    TFileKind FoundKind = fkMissing; // fcNotRegular: what is there instead of a regular file
    int64_t StatedSize = 0;          // decryption: the header's plain size
    int64_t BodySize = 0;            // decryption: the plain bytes the body actually holds
    int Format = 0;                  // 1 or 2: the format written, or read once the container's mark was
    TPasswordProof Proof = ppNone;   // decryption: how far the container proved the password
    // Encryption: the source as it was when it was read, for the check before deleting it.
    std::optional<TFileIdentity> SourceIdentity;
    int64_t SourceSize = -1;
    int64_t SourceModified = 0; // nanoseconds since the epoch

    // The container's key is the password's, though the password may hold more than the key.
    bool KeyProven() const { return Proof == ppProven || Proof == ppPasswordCut || Proof == ppPasswordReplaced; }
    // The whole password is the container's.
    bool PasswordProven() const { return Proof == ppProven; }
};
