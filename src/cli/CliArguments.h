#pragma once

#include <string>
#include <vector>

#include "util/Version.h"

enum TCliCommand { ccNone, ccEncrypt, ccDecrypt, ccHelp, ccVersion, ccUpgrade };

struct TCliArguments
{
    TCliCommand Command = ccNone;
    bool DeleteAfterEncrypt = false;
    bool PasswordFromStdin = false;
    bool Raw = false;             // decrypt: the plain bytes as they were encrypted, not the text as UTF-8
    bool IgnoreFillCheck = false; // decrypt: write the text even where the last block's fill tells a wrong password
    int Format = 1; // encrypt: the container format to write (1, the original, or 2); decrypt: 0 for either
    bool AllowReplacedCharacters =
        false;                // decrypt, upgrade: an original container read with '?' for what Windows-1252 lacks
    bool Unverified = false;  // upgrade: also containers whose password cannot be proven
    bool NewPassword = false; // upgrade: the new containers take a new password
    std::string Output;       // encrypt: the container to write for the one FILE ("-": standard input)
    std::string PasswordFile; // the passwords' lines come from this file instead
    std::vector<std::string> Files;
};

struct TCliParseResult
{
    bool Ok = false;
    TCliArguments Arguments;
    std::string Error; // what is wrong with the command line when not Ok
};

// Parses the arguments after the program name. Options may stand before or after the command and
// between files; "--" ends the options, so that file names starting with "-" can be given.
// --help or --version anywhere wins over everything else.
TCliParseResult ParseCliArguments(const std::vector<std::string>& Args);

std::string CliUsageText();

inline constexpr const char* CliProgramName = "kelbraxo-cli";
inline const std::string CliVersionText = std::string("kelbraxo-cli ") + ProductVersion;
