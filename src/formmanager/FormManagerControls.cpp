// The control table of TFormManager: its entries, loading and lookups. Applying the entries to the form
// is in FormManagerApply.cpp, the form-stored "Data" value in FormManagerData.cpp, and the manager chain
// with its notification in FormManagerUnit.cpp.
//
// How the table meets Qt: a control is found by its object name among the components the owner form
// owns (see OwnedComponents: named descendants in creation order); the component kinds are recognised
// in services/FormComponents. There is no form designer, so the design mode of the table never exists:
// Strings cannot be written and every operation behaves as at run time.

#include <climits>
#include <vector>

#include "formmanager/FormManager.h"
#include "util/Unicode.h"
#include "util/Utils.h"

// ---- Control table ----------------------------------------------------------------------------------

void TControlTable::Add(const String& Line, std::unique_ptr<TFormItem> Item)
{
    FLines.Add(Line, Item.release());
}

std::unique_ptr<TFormItem> TControlTable::Release(int Index)
{
    std::unique_ptr<TFormItem> Taken(Item(Index));
    FLines.PutObject(Index, nullptr);
    return Taken;
}

void TControlTable::Delete(int Index)
{
    delete Item(Index);
    FLines.Delete(Index);
}

void TControlTable::Clear()
{
    for (int I = 0; I < FLines.Count(); ++I)
        delete Item(I);
    FLines.Clear();
}

int TControlTable::Find(const String& Name) const
{
    for (int I = 0; I < FLines.Count(); ++I) {
        if (Item(I) != nullptr && SameTextIgnoringCase(Name, FLines[I]))
            return I;
    }
    return -1;
}

// ---- Loading ----------------------------------------------------------------------------------------

namespace {

// The number of a cleaned integer text: digits with at most one leading sign.
int ToResID(const String& Text)
{
    const String Clean = CleanIntegerText(Text);
    const bool Negative = Clean[0] == u'-';
    long long Value = 0;
    for (char16_t C : Clean) {
        if (C < u'0' || C > u'9')
            continue;
        Value = Value * 10 + (C - u'0');
        if (Value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (Negative)
        Value = -Value;
    if (Value < INT_MIN || Value > INT_MAX)
        throw EConvertError("'" + StringToUtf8(Clean) + "' is not a valid integer value");
    return static_cast<int>(Value);
}

constexpr char16_t Tab[] = u"\t";

} // namespace

void TFormManager::Loaded()
{
    if (FLoaded)
        return;
    FLoaded = true;
    // Parsed first, so that a number out of range leaves the table as it was; then built anew in one pass,
    // since deleting or rewriting lines one by one moves every later line each time.
    struct TEntry
    {
        String Name;
        std::unique_ptr<TFormItem> Made; // none for an entry that AddCtrl made before loading
        bool Dropped = false;
    };
    std::vector<TEntry> Entries(static_cast<size_t>(FStrings.Count()));
    TStringList Pieces;
    for (int I = 0; I < FStrings.Count(); ++I) {
        TEntry& Entry = Entries[static_cast<size_t>(I)];
        Entry.Name = FStrings.Name(I);
        if (FStrings.Item(I) != nullptr)
            continue;
        Entry.Dropped = Entry.Name.find(u'\t') == String::npos;
        if (Entry.Dropped)
            continue;
        SplitText(Entry.Name, Tab, Pieces);
        Entry.Dropped = Pieces.Count() != 3;
        if (Entry.Dropped)
            continue;
        Entry.Made = std::make_unique<TFormItem>();
        Entry.Made->ResID = ToResID(Pieces[1]);
        Entry.Made->LevelID = UserLevelToInt(UserLevelFromName(Pieces[2]));
        Entry.Name = Pieces[0];
    }
    TControlTable Table;
    for (int I = 0; I < FStrings.Count(); ++I) {
        TEntry& Entry = Entries[static_cast<size_t>(I)];
        if (!Entry.Dropped)
            Table.Add(Entry.Name, Entry.Made ? std::move(Entry.Made) : FStrings.Release(I));
    }
    FStrings.Swap(Table);
    ApplyAutomatically();
}

// ---- Lookups and edits ------------------------------------------------------------------------------

void TFormManager::AddCtrl(const String& AName, int AResID, TUserLevel AUserLevel)
{
    auto Item = std::make_unique<TFormItem>();
    Item->ResID = AResID;
    Item->LevelID = UserLevelToInt(AUserLevel);
    FStrings.Add(AName, std::move(Item));
    ApplyAutomatically();
}

void TFormManager::DelCtrl(const String& AName)
{
    if (const int Index = FStrings.Find(AName); Index >= 0)
        FStrings.Delete(Index);
}

int TFormManager::GetCtrlResID(const String& AName) const
{
    const int Index = FStrings.Find(AName);
    return Index >= 0 ? FStrings.Item(Index)->ResID : -1;
}

TUserLevel TFormManager::GetCtrlUserLevel(const String& AName) const
{
    const int Index = FStrings.Find(AName);
    return Index >= 0 ? IntToUserLevel(FStrings.Item(Index)->LevelID) : ulAdmin;
}

bool TFormManager::IsCtrlEnabled(const String& AName) const
{
    const int Index = FStrings.Find(AName);
    return Index >= 0 && FStrings.Item(Index)->LevelID >= UserLevelToInt(CurrentUserLevel);
}

void TFormManager::Assign(const TStringList& Source)
{
    // Taken first: Source may be this table's own Strings.
    std::vector<String> Lines;
    for (int I = 0; I < Source.Count(); ++I)
        Lines.push_back(Source[I]);
    FStrings.Clear();
    for (const String& Line : Lines)
        FStrings.Add(Line);
}

void TFormManager::Assign(const TFormManager& Source)
{
    if (&Source == this)
        return;
    FStrings.Clear();
    for (int I = 0; I < Source.FStrings.Count(); ++I) {
        const TFormItem* Item = Source.FStrings.Item(I);
        FStrings.Add(Source.FStrings.Name(I), Item != nullptr ? std::make_unique<TFormItem>(*Item) : nullptr);
    }
}

void TFormManager::AssignTo(TStringList& Dest) const
{
    Dest.Clear();
    for (int I = 0; I < FStrings.Count(); ++I)
        Dest.Add(FStrings.Name(I));
}
