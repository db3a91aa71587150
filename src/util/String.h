#pragma once

#include <string>

// The program's text type: counted UTF-16, empty and absent are the same.
using String = std::u16string;

// Narrow text in the ANSI code page (Windows-1252); the password's key material.
using AnsiString = std::string;
