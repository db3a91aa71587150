/*
 * Turns the engine's report on a file into the words shown to the user. FailureReason first
 * handles the causes whose text needs names, sizes or file kinds from the report, and looks up the
 * others in ReasonTable by cause and command. SameTextReason is separate: it words the case of a
 * text file named twice in one run, from what became of it the first time. Nothing here prints or
 * keeps state; the callers get a string to show.
 */
#include "cli/FailureReason.h"

#include <cstdint>

#include "crypto/ContainerFormat.h"

namespace {

// One fixed text for a cause, either under a single command or, with ccNone, under whichever
// command is running.
struct TReasonRow
{
    TFileCause Cause;
    TCliCommand Command; // ccNone: either direction
    const char* Reason;
};

// The search takes the first row that fits, so a row for one command must stand before the ccNone
// row of the same cause. For fcNoMemory, encrypting finds the row that says the text file is kept,
// decrypting finds its own, and a command without a row ends at the plain "not enough memory".
// With the ccNone row moved to the front, the others would never be reached.
constexpr TReasonRow ReasonTable[] = {
    // An upgrade has no text file to keep; its own words stand before the general ones.
    {fcEmpty, ccUpgrade, "empty container (no text)"},
    {fcDiskFull, ccUpgrade, "disk full"},
    {fcNoMemory, ccUpgrade, "not enough memory"},
    {fcPasswordNotInCodePage, ccUpgrade,
     "the password has characters that Windows-1252 lacks, which an original container's key holds as '?'; "
     "--allow-replaced-characters reads it so"},
    {fcPasswordNotInCodePage, ccDecrypt,
     "the password has characters that Windows-1252 lacks, which an original container's key holds as '?'; "
     "--allow-replaced-characters reads it so"},
    {fcNotFound, ccNone, "not found"},
    {fcEmpty, ccEncrypt, "empty file (nothing to encrypt; the text file is kept)"},
    {fcEmpty, ccNone, "empty container (no text)"},
    {fcTooShort, ccNone, "too short to be a container"},
    {fcBadMagic, ccNone, "not a container"},
    {fcBadTag, ccNone, "unknown container tag"},
    {fcNegativeSize, ccNone, "damaged header (negative size)"},
    {fcBodyNotBlocks, ccNone, "damaged body (not whole 16-byte blocks)"},
    {fcWrongPassword, ccNone, "wrong password"},
    {fcNoAccess, ccNone, "permission denied"},
    {fcInUse, ccNone, "in use by another program"},
    {fcDiskFull, ccEncrypt, "disk full (the text file is kept)"},
    {fcDiskFull, ccNone, "disk full"},
    {fcIoError, ccNone, "read or write error"},
    {fcAborted, ccNone, "aborted"},
    {fcNameTooLong, ccNone, "the container name is too long for the file system"},
    {fcPasswordNotInCodePage, ccNone, "the password has characters that Windows-1252 lacks"},
    {fcSourceChanged, ccNone, "container written, but the text file changed since its encryption began; it is kept"},
    {fcSourceIsLink, ccNone, "container written, but the text file is a symbolic link; it is not deleted"},
    {fcSourceHasLinks, ccNone,
     "container written, but the text file has other hard links, under which it would stay; it is not deleted"},
    {fcLinkLoop, ccNone, "symbolic links that lead round in a circle, or too many in a row"},
    {fcUnknownVersion, ccNone, "damaged container (a format version that no program ever wrote)"},
    {fcDeleteFailed, ccNone, "container written, but the text file could not be deleted"},
    {fcSourceShrank, ccNone,
     "the text file became shorter while it was read: no container was written (any earlier one is unchanged), "
     "and the text file is kept"},
    {fcNoMemory, ccEncrypt, "not enough memory (the text file is kept)"},
    {fcNoMemory, ccDecrypt, "not enough memory to decrypt it"},
    {fcNoMemory, ccNone, "not enough memory"},
    {fcSameText, ccNone, "the same file was named earlier in this run"},
    {fcUnsupportedVersion, ccNone, "container of a newer format version than this program knows"},
    {fcHeaderDamaged, ccNone, "damaged container (header checksum does not match)"},
    {fcParamsOutOfRange, ccNone, "damaged or hostile container (key parameters beyond the limits)"},
    {fcChunkDamaged, ccNone, "damaged or altered container (a chunk failed authentication)"},
    {fcTruncated, ccNone, "damaged container (cut short: its end is missing)"},
    {fcTrailingData, ccNone, "damaged container (extra bytes after its end)"},
    {fcKeyCheckFailed, ccNone, "wrong password, or the header is damaged"},
    {fcPasswordUnusable, ccNone,
     "the password cannot be brought into its Unicode normal form (the Unicode library failed); nothing was done"},
    {fcUnproven, ccNone, "the password cannot be proven for this container"},
    {fcHardLinked, ccNone, "the file has other hard links"},
    {fcOriginalFormat, ccNone,
     "in the original format, which detects no change to the file, where only format 2 was asked for; "
     "nothing was written"},
    {fcNotText, ccNone, "what the container decrypts to is not text, so the password is most likely wrong"},
    {fcContainerChanged, ccNone, "the container changed while it was read"},
    {fcVerifyFailed, ccNone, "the new container did not read back as the text"},
    {fcTargetNotContainer, ccNone, "the name is taken by a file that is not a container; nothing was written"},
};

// Where a symbolic link at the container name leads, when that is no container.
const char* LinkEndWords(TFileKind Kind)
{
    // The words continue "is a symbolic link", so each must read on from there, as in "is a
    // symbolic link to a folder".
    switch (Kind) {
    case fkMissing:
        return "that leads nowhere";
    case fkRegular:
        return "to a file that is not a container";
    case fkFolder:
        return "to a folder";
    case fkDevice:
        return "to a device";
    case fkFifo:
        return "to a FIFO";
    case fkSocket:
        return "to a socket";
    default:
        return "that cannot be followed";
    }
}

const char* KindWords(TFileKind Kind)
{
    switch (Kind) {
    case fkFolder:
        return "a folder";
    case fkDevice:
        return "a device";
    case fkFifo:
        return "a FIFO";
    case fkSocket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

// The longest text a container of Format holds, as its header and body allow.
uint64_t LargestText(int Format)
{
    // Any format other than 2 gets the limit of the original one.
    return Format == 2 ? Format2::PlainSizeMax : static_cast<uint64_t>(Format1::BodyLimit);
}

} // namespace

std::string FailureReason(TCliCommand Command, const TFileReport& Report, const std::string& ContainerName)
{
    // These causes have no row in the table, because a fixed text could not hold their details.
    switch (Report.Cause) {
    case fcNotRegular:
        // The name is given only when the report is about the container: "the container a.vyk is a
        // folder, not a regular file" against "is a folder, not a regular file". The explicit
        // std::string gives both branches the same type.
        return (Report.Role == frTarget ? "the container " + ContainerName + " is " : std::string("is ")) +
               KindWords(Report.FoundKind) + ", not a regular file";
    case fcIncomplete:
        // With a BodySize of 48 and a StatedSize of 100 this reads "body holds 48 of 100 bytes".
        return "damaged container (body holds " + std::to_string(Report.BodySize) + " of " +
               std::to_string(Report.StatedSize) + " bytes)";
    case fcTooLarge:
        // The limit depends on the format in the report, so Report.Format has to be set along with
        // this cause.
        return "too large (a container holds at most " + std::to_string(LargestText(Report.Format)) +
               " bytes, and the file system may allow less)";
    case fcSameFile:
        return "the container " + ContainerName + " is the text file itself";
    case fcCollision:
        return "another file of this run already writes " + ContainerName + "; the text file is kept";
    case fcTargetLink:
        return "the container name " + ContainerName + " is a symbolic link " + LinkEndWords(Report.FoundKind) +
               "; nothing was written there, and the text file is kept";
    default:
        break;
    }
    // Which file could not be opened or written, when it is the container.
    const bool AboutContainer = Report.Role == frTarget && (Report.Cause == fcNotFound || Report.Cause == fcNoAccess ||
                                                            Report.Cause == fcInUse || Report.Cause == fcIoError);
    // Gives, for example, "the container a.vyk: permission denied". For causes outside the four
    // above the prefix stays empty, even when the report is about the container.
    const std::string Prefix = AboutContainer ? "the container " + ContainerName + ": " : std::string();
    for (const TReasonRow& Row : ReasonTable)
        if (Row.Cause == Report.Cause && (Row.Command == ccNone || Row.Command == Command))
            return Prefix + Row.Reason;
    // Reached by a cause without a fitting row, fcNone among them. A new cause therefore compiles
    // without words of its own and shows only this, until it gets a row or a case above.
    return "failed";
}

std::string SameTextReason(const std::string& EarlierFile, const std::string& EarlierContainer, TTextOutcome Outcome)
{
    // The shared beginning is completed by the outcome, as in "the same file as a.txt, named
    // earlier in this run: it was encrypted into a.vyk and kept".
    const std::string Same = "the same file as " + EarlierFile + ", named earlier in this run: ";
    switch (Outcome) {
    case toDeleted:
        return Same + "it was encrypted into " + EarlierContainer + " and deleted";
    case toEncrypted:
        return Same + "it was encrypted into " + EarlierContainer + " and kept";
    case toFailed:
        // Leaves the switch for the final return, which also serves a value outside the
        // enumeration. The "see above" there relies on the first failure having been reported
        // already.
        break;
    }
    return Same + "it was not encrypted (see above) and is kept";
}
