#pragma once

#include <QString>

#include "crypto/FileReport.h"

// The reason for a file operation's outcome in the window's language, one sentence, for a message box's
// detail beside the file name.
QString FileCauseText(TFileCause Cause);
// The same where a container is decrypted, for the causes whose words differ there.
QString DecryptionCauseText(TFileCause Cause);

// The words under a text read from the original format: that it is unauthenticated, whether the fill
// could check the password (Proof), and how much of the password the key holds (Format1PasswordFit).
QString OriginalFormatNote(TPasswordProof Proof, TPasswordProof PasswordFit);
