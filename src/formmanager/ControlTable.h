#pragma once

#include <memory>
#include <stdexcept>
#include <utility>

#include "util/String.h"
#include "util/StringList.h"

// One entry of a form manager's control table.
class TFormItem
{
public:
    int ResID = 0;   // resource string of the control; 0 or less: none
    int LevelID = 0; // least privileged TUserLevel ordinal that may still use the control
};

// A resource number in the control table that does not fit a 32-bit signed integer.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The lines of a control table, each owning the TFormItem attached to it. Lines taken as raw text
// have no item; lookups pass over them as if they were absent.
class TControlTable
{
public:
    TControlTable() = default;
    ~TControlTable() { Clear(); }
    TControlTable(const TControlTable&) = delete;
    TControlTable& operator=(const TControlTable&) = delete;

    const TStringList& Lines() const { return FLines; }
    int Count() const { return FLines.Count(); }
    String Name(int Index) const { return FLines[Index]; }
    TFormItem* Item(int Index) const { return static_cast<TFormItem*>(FLines.Objects(Index)); }

    void Add(const String& Line, std::unique_ptr<TFormItem> Item = nullptr);
    // Detaches the item of a line; the line stays, without an item.
    std::unique_ptr<TFormItem> Release(int Index);
    void Delete(int Index);
    void Clear();
    void Swap(TControlTable& Other) noexcept { std::swap(FLines, Other.FLines); }
    // Index of the first line named Name (ignoring letter case) that has an item; -1 when none.
    int Find(const String& Name) const;

private:
    TStringList FLines;
};
