#pragma once

#include "crypto/FileReport.h"
#include "crypto/PasswordProof.h"
#include "crypto/ProgressProc.h"
#include "util/String.h"

class TFormat2Keys;

// What an upgrade may do beyond the safe default.
struct TUpgradeOptions
{
    // Upgrade a container whose password the original format cannot prove, once its text was checked
    // to look like text: for a user who has read it and found it right.
    bool Unverified = false;
    // The new container takes a new password: the old one then need only prove its key, since its
    // characters beyond the key are not carried over.
    bool NewPassword = false;
    TReadPolicy Reading;
};

enum TUpgradeOutcome {
    uoUpgraded,       // the file is in the second format now
    uoAlreadyFormat2, // it was, and it reads whole under the password
    uoFailed,         // left as it was; the cause is in Report
};

struct TUpgradeReport
{
    TFileReport File;
    bool ReadOnly = false; // the replaced container was read-only; its replacement is too
    int64_t Links = 0;     // fcHardLinked: how many names the container has
};

// Turns the original-format container at Path into one of the second format in its place, read with
// Password and written under WriteKeys (which may be ReadKeys, the old password's). The container stays
// open and locked from the first read to the rename, so that no other run writes it between; the text
// streams through in memory that does not grow with it; the new container is read back and compared
// before it takes the name. Refused, with the file left byte for byte: a password that is not proven
// (fcUnproven, Report.File.Proof says why) unless Options allow it, a container with other hard links
// (fcHardLinked), one that changed while it was read, and every read, write or check failure. A file
// already in the second format is verified whole under ReadKeys; damage is reported as such.
TUpgradeOutcome UpgradeContainer(const String& Path, const String& Password, TFormat2Keys& ReadKeys,
                                 TFormat2Keys& WriteKeys, const TUpgradeOptions& Options, const TProgressProc& Progress,
                                 TUpgradeReport& Report);
