#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/String.h"

class TStringList;

// The value of the form-stored control table ("Data") in the binary form-stream layout: a list start
// byte, one string value per line, a list end byte. All integers are little-endian.
//
// A string value takes one of four forms, chosen from the line's UTF-8 form u and its count n of
// UTF-16 code units:
//   u not shorter than 2n bytes (the empty line too)  -> vaWString,    32-bit n, UTF-16LE text
//   u holds a byte of 128 or more                      -> vaUTF8String, 32-bit byte count, u
//   u longer than 255 bytes                            -> vaLString,    32-bit byte count, u
//   otherwise                                          -> vaString,     one length byte, u
// The two narrow forms without UTF-8 marking are read in the ANSI code page.

enum TValueType : std::uint8_t {
    vaNull = 0,
    vaList = 1,
    vaString = 6,
    vaLString = 12,
    vaWString = 18,
    vaUTF8String = 20
};

using TFormBytes = std::vector<std::uint8_t>;

// Appends one string value in the form the rules above pick.
void WriteStringValue(TFormBytes& Out, const String& Line);
// Appends the whole list value of Lines.
void WriteStringListValue(TFormBytes& Out, const TStringList& Lines);

enum class TFormStreamError {
    feNone,
    feNoListStart,  // the value does not begin with a list
    feBadValueType, // an item that is not one of the four string forms
    feTruncated,    // the data ends inside an item or before the list end
    feBadLength     // a negative length
};

// Reads a list value of strings from Bytes at Pos. On success Lines holds the strings (its previous
// lines are replaced) and Pos stands after the list end. On failure Lines and Pos are left as they were;
// nothing beyond Bytes is ever read.
[[nodiscard]] TFormStreamError ReadStringListValue(std::span<const std::uint8_t> Bytes, std::size_t& Pos,
                                                   TStringList& Lines);
