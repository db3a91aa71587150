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
    fcTooLarge,              // beyond the transform's size limit or the memory available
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
    // Not a cause: the number of causes, which the front ends' text tables are checked against. A new
    // cause goes above it.
    fcCauseCount
};

// The file that a cause is about: the one read (text or container) or the container being written.
enum TFileRole {
    frSource,
    frTarget,
};

// What a file operation reports beside its result.
struct TFileReport
{
    TFileCause Cause = fcNone;
    TFileRole Role = frSource;
    TFileKind FoundKind = fkMissing; // fcNotRegular: what is there instead of a regular file
    int64_t StatedSize = 0;          // decryption: the header's plain size
    int64_t BodySize = 0;            // decryption: the plain bytes the body actually holds
    bool PasswordChecked = false;    // decryption: the container proved the password right (fill, or authentication)
    // Encryption: the source as it was when it was read, for the check before deleting it.
    std::optional<TFileIdentity> SourceIdentity;
    int64_t SourceSize = -1;
    int64_t SourceModified = 0; // nanoseconds since the epoch
};
