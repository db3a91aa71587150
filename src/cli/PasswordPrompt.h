#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "util/Password.h"
#include "util/String.h"

class TLineFile;

enum TPasswordStatus { psOk, psRefused, psInterrupted };

struct TPasswordOutcome
{
    TPasswordStatus Status = psRefused;
    TPassword Password; // when psOk
    std::string Error;  // when psRefused: why, in words
};

// What a password is asked for, which decides how it is asked and what it may hold.
enum TPasswordUse {
    puRead,         // to read containers: asked once, any characters (the reader decides)
    puWriteFormat1, // to write original containers: asked twice, only characters of Windows-1252
    puWriteFormat2, // to write second-format containers: asked twice, any characters
    puNewPassword,  // the new password of an upgrade: as puWriteFormat2, with prompts that say "new"
};

// Where the passwords of a run come from: the terminal, the lines of standard input, or the lines of a
// password file (which may be /dev/fd/N), each taken in turn.
class TPasswordSource
{
public:
    TPasswordSource(bool FromStandardInput, const std::optional<std::filesystem::path>& File);
    ~TPasswordSource();
    TPasswordSource(const TPasswordSource&) = delete;
    TPasswordSource& operator=(const TPasswordSource&) = delete;

    bool FromStandardInput() const { return FStandardInput; }
    bool FromFile() const { return FFile != nullptr; }
    // False when the password file could not be opened.
    bool Ready() const;
    TLineFile* File() const { return FFile.get(); }

private:
    bool FStandardInput;
    std::unique_ptr<TLineFile> FFile;
};

// Takes the password from the next line of standard input or of the password file, or asks on the
// terminal without echo (twice for writing, refused when the two differ). Standard input that is a
// terminal is read without echo too.
TPasswordOutcome ObtainPassword(TPasswordSource& Source, TPasswordUse Use);
