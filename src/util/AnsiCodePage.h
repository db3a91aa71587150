#pragma once

#include <string>
#include <string_view>

#include "util/String.h"

// The system's ANSI code page, Windows-1252, converted exactly as Windows converts it. The five bytes
// the page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the
// same value, both ways.

// Each byte becomes one UTF-16 character.
String AnsiToString(std::string_view Text);

// Appends the UTF-8 form of Text, each byte read as AnsiToString reads it.
void AppendAnsiAsUtf8(std::string& Out, std::string_view Text);

// Each character becomes one byte; a character the page lacks (a surrogate pair counting as one
// character) becomes '?'.
AnsiString StringToAnsi(const String& Text);

// True when every character of Password has a byte of its own in the code page, so that the key made
// from it carries no substitutes.
bool PasswordFitsAnsiCodePage(const String& Password);
