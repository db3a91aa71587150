#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crypto/FileReport.h"
#include "crypto/PasswordProof.h"
#include "crypto/ProgressProc.h"
#include "util/String.h"

struct TTextShape;
class TFormat2Keys;
class TStream;
class TStringList;
class TMemoryStream;

// Results of the container operations: greater than 0 is success (the plain size);
// 0 or less is failure. A negative plain size read from a header is returned unchanged.
constexpr int64_t vykErrException = -2; // open/create/read/write failure, range error, no memory
constexpr int64_t vykErrTransform = -3; // short block, body not whole blocks, Escape while encrypting
constexpr int64_t vykErrMagic = -4;     // first three bytes are not "VYK"
constexpr int64_t vykErrTag = -5;       // tag is not 0x006F5954
constexpr int64_t vykErrNoSource = -10; // no file at the source path

// Writes a whole container for Source (which must stand at its start) into Dest.
int64_t EncryptToContainer(TStream& Source, const AnsiString& Password, TStream& Dest, const TProgressProc& Progress);
// Reads a container from Source's position; writes the decrypted body (whole blocks) to Dest.
int64_t DecryptFromContainer(TStream& Source, const AnsiString& Password, TStream& Dest, const TProgressProc& Progress);

// Encrypts the file at SourcePath into a container at TargetPath, replacing it only on success.
int64_t EncryptFileToContainer(const String& SourcePath, const String& TargetPath, const String& Password,
                               const TProgressProc& Progress);
// Decrypts the container at Path in memory and loads its text into Lines; nothing touches the disk.
int64_t DecryptContainerToLines(const String& Path, const String& Password, TStringList& Lines,
                                const TProgressProc& Progress);
// As above, and fills Report with the cause of a failure (or of a warning on success). Decryption with
// a detected wrong password (fcWrongPassword) leaves Lines as they were; a body shorter than its stated
// size (fcIncomplete) loads the text that is there and still returns the stated size. Encryption of a
// text that changed while it was read still writes the container and returns its size, with
// fcSourceChanged; the text must then be kept.
int64_t EncryptFileToContainer(const String& SourcePath, const String& TargetPath, const String& Password,
                               const TProgressProc& Progress, TFileReport& Report);
// What a window may want beyond that: the text whose fill tells a wrong password (the right password
// and a damaged last block look the same), and no partial text once nobody is going to look at it.
struct TLinesOptions
{
    bool DespiteWrongFill = false;     // load Lines also with fcWrongPassword, which is still reported
    std::function<bool()> DropStopped; // asked after a stopped decryption: true leaves Lines as they were
    TFormat2Keys* Keys2 = nullptr;     // a second-format container's keys, kept for the next opening
    TReadPolicy Reading;               // which containers and passwords are accepted
    TTextShape* Shape = nullptr;       // filled with the loaded text's shape, for saving it back
};
int64_t DecryptContainerToLines(const String& Path, const String& Password, TStringList& Lines,
                                const TProgressProc& Progress, TFileReport& Report, const TLinesOptions& Options = {});

// Decrypts the container at Path into Plain, replacing its content: the plain bytes exactly as they
// were encrypted, the zero fill cut, positioned at 0. Results, checks and Report as for
// DecryptContainerToLines; Plain is left as it was wherever Lines would be. The caller wipes Plain.
int64_t DecryptContainerToBytes(const String& Path, const String& Password, TMemoryStream& Plain,
                                const TProgressProc& Progress, TFileReport& Report);
