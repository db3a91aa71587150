#pragma once

#include <string>

#include "platform/files/FileSystem.h"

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
// path, Ctrl-C included, and before Ctrl-\ quits or Ctrl-Z stops the program (which then asks again
// when it continues). The line end is not part of Line.
[[nodiscard]] TLineReadResult ReadSecretFromTerminal(const std::string& Prompt, std::string& Line);

// Whether standard input is a terminal, where a password typed for --password-stdin must not show.
bool StandardInputIsTerminal();

// As ReadLineFromStandardInput for standard input that is a terminal: with echo off (as in
// ReadSecretFromTerminal, signals included), and without a prompt; what was typed ahead is kept.
[[nodiscard]] TLineReadResult ReadSecretFromStandardInput(std::string& Line);

// What standard output is (kind and identity), to tell whether it is a file that is being read.
TFileStatus StandardOutputStatus();
// True when the program was started with standard output closed: the next file opened would take its
// place.
bool StandardOutputClosed();

// Reads the first line of standard input one byte at a time, so nothing after it is consumed.
// A line ends at LF; a CR right before it is dropped as well. Input that ends without a line end
// still gives the bytes read so far.
[[nodiscard]] TLineReadResult ReadLineFromStandardInput(std::string& Line);
// The same from the open file Fd.
[[nodiscard]] TLineReadResult ReadLineFrom(int Fd, std::string& Line);
