#pragma once

#include <QString>

#include "crypto/FileReport.h"

// The reason for a file operation's outcome in the window's language, one sentence, for a message box's
// detail beside the file name.
QString FileCauseText(TFileCause Cause);
// The same where a container is decrypted, for the causes whose words differ there.
QString DecryptionCauseText(TFileCause Cause);
