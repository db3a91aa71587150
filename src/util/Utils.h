#pragma once

#include <string>

#include "util/String.h"

class TStringList;

// Small text routines shared by the shell, the form manager and the command line.

// Blanks and control characters: every code unit up to U+0020. A password of nothing else cannot be
// confirmed, and a setting of nothing else counts as absent.
bool IsBlankOrControl(char16_t C);
// True when S holds nothing but blanks and control characters (also when it is empty).
bool IsBlank(const String& S);

// The part of S before its first '|'; all of S when it has none.
String TextBeforeBar(const String& S);

// The part of S after its first '|' (it may hold further bars); empty when S has none.
String TextAfterBar(const String& S);

// Trims blanks and control characters, then keeps the digits and one leading sign; "0" when nothing
// numeric is left. ' 12a3 ' gives "123", 'x-5' gives "-5", '5-' gives "5".
String CleanIntegerText(const String& S);

// Clears List, then appends each piece of S up to every Separator (empty pieces included) and the rest
// after the last separator only when it is not empty: "A\t1\t" gives two pieces.
// An empty Separator appends S itself when it is not empty.
void SplitText(const String& S, const String& Separator, TStringList& List);

// 1-based position of the first Sub in S that begins at or after Start; 0 when there is none.
// A Start below 1 searches from the beginning; an empty Sub is never found.
int PosFrom(int Start, const String& S, const String& Sub);

// Path with the extension of its last component (from its last dot on) replaced by Ext, or Ext appended
// when that component has no dot: "a.txt" and "a.md" give "a.vyk", "/d/.notes" gives "/d/.vyk". The rule
// that names a text's container (ContainerPathFor, crypto/ContainerFormat.h) is this one.
String ChangeFileExt(const String& Path, const String& Ext);
std::string ChangeFileExt(const std::string& Path, const std::string& Ext);

// Letter case as the program ignores it wherever it compares names (list lines, registry keys and
// values, control names): Unicode's simple case folding, one code point for one, so that a folded name
// keeps its length. A lone surrogate stays as it is.
char16_t FoldCase(char16_t C);
String FoldCase(const String& S);
bool SameTextIgnoringCase(const String& A, const String& B);

// S followed by a backslash unless it already ends with one (only '\' counts, not '/'); "" gives "\".
String AddTrailingBackslash(const String& S);
