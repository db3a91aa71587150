// The control table as the form stores it: the "Data" value, a string list of its lines.

#include "formmanager/FormManager.h"
#include "util/Utils.h"

TFormStreamError TFormManager::ReadTableData(std::span<const std::uint8_t> Bytes, std::size_t& Pos)
{
    TStringList Lines;
    const TFormStreamError Error = ReadStringListValue(Bytes, Pos, Lines);
    if (Error != TFormStreamError::feNone)
        return Error;
    // The old entries go only after the whole value has parsed, so a failed read leaves the table
    // as it was. Loaded later splits the tab-separated lines.
    FStrings.Clear();
    for (int I = 0; I < Lines.Count(); ++I)
        FStrings.Add(Lines[I]);
    return Error;
}

void TFormManager::WriteTableData(TFormBytes& Out) const
{
    WriteStringListValue(Out, FStrings.Lines());
}

bool TFormManager::HasTableData(const TFormManager* Ancestor) const
{
    const int Count = FStrings.Count();
    if (Ancestor == nullptr || Ancestor->FStrings.Count() != Count || Count == 0)
        return Count > 0;
    // The counts are equal here. Lines are compared by position and without case, so the same
    // lines in another order count as different, while the items' numbers are not compared.
    for (int I = 0; I < Count; ++I) {
        if (!SameTextIgnoringCase(FStrings.Name(I), Ancestor->FStrings.Name(I)))
            return true;
    }
    return false;
}
