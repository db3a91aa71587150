#pragma once

#include <filesystem>
#include <string>

#include "platform/files/FileDescriptor.h"
#include "platform/terminal/Terminal.h"
#include "util/SecretBytes.h"

// A file named on the command line to take lines from, such as a password file or /dev/fd/N, read one
// byte at a time so that each line is taken on its own, and held open for the life of the object.
class TLineFile
{
public:
    explicit TLineFile(const std::filesystem::path& Path);
    TLineFile(const TLineFile&) = delete;
    TLineFile& operator=(const TLineFile&) = delete;

    bool Opened() const { return FHandle.Valid(); }
    // The next line, as ReadLineFromStandardInput reads one.
    [[nodiscard]] TLineReadResult ReadLine(std::string& Line);

private:
    TFileDescriptor FHandle;
};

// The whole of standard input, which may be a text to encrypt: into secret bytes, which are wiped when
// they go. False on a read error or a stop request; Out then holds nothing.
[[nodiscard]] bool ReadAllOfStandardInput(TSecretBytes& Out);
