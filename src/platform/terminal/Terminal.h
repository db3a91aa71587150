#pragma once

#include <string>

enum TLineReadResult {
    lrOk,          // a line was read (possibly empty)
    lrNoTerminal,  // there is no controlling terminal to ask
    lrEndOfInput,  // input ended before its first byte
    lrInterrupted, // a signal caught by InstallInterruptHandler arrived while waiting
    lrTooLong,     // the line is longer than MaxSecretLineBytes
    lrFailed,      // any other read or terminal error
};

// Longest line accepted as a secret; longer input is refused rather than cut.
constexpr std::size_t MaxSecretLineBytes = 4096;

// Whether standard error is shown on a terminal (progress lines only make sense there).
bool StandardErrorIsTerminal();

// Shows Prompt on the controlling terminal (not on standard output or error, which may be redirected)
// and reads one line with echo off. The terminal's settings are restored before this returns, on every
// path, Ctrl-C included. The line end is not part of Line.
[[nodiscard]] TLineReadResult ReadSecretFromTerminal(const std::string& Prompt, std::string& Line);

// Reads the first line of standard input one byte at a time, so nothing after it is consumed.
// A line ends at LF; a CR right before it is dropped as well. Input that ends without a line end
// still gives the bytes read so far.
[[nodiscard]] TLineReadResult ReadLineFromStandardInput(std::string& Line);
