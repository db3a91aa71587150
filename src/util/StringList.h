#pragma once

#include <vector>

#include "util/String.h"

class TStream;

// An ordered list of strings, each with an optional attached object that the list does not own.
class TStringList
{
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const String& operator[](int Index) const { return FItems.at(Index).Text; }
    void Put(int Index, String Text) { FItems.at(Index).Text = std::move(Text); }
    void* Objects(int Index) const { return FItems.at(Index).Object; }
    void PutObject(int Index, void* Object) { FItems.at(Index).Object = Object; }

    int Add(String Text, void* Object = nullptr);
    void Insert(int Index, String Text, void* Object = nullptr);
    void Delete(int Index);
    void Clear() { FItems.clear(); }
    // First line equal to Text, ignoring letter case; -1 when there is none.
    int IndexOf(const String& Text) const;

    // Lines joined with LF (no line end after the last line).
    String Text() const;

    // Replaces the lines with the text of Stream from its current position. A byte-order mark selects
    // UTF-8, UTF-16 LE or UTF-16 BE and is dropped; without one, valid UTF-8 that holds bytes above 127
    // is read as UTF-8 and anything else in Windows-1252. Lines end at CR LF, LF or CR; a line end
    // after the last line adds no empty line.
    void LoadFromStream(TStream& Stream);

private:
    struct TItem
    {
        String Text;
        void* Object = nullptr;
    };
    std::vector<TItem> FItems;
};
