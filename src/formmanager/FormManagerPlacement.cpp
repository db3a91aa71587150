/*
 * Saves a form's window placement as integer values under HKEY_CURRENT_USER and restores it from
 * them. The public methods choose the key, either AppRegistryKey itself or a sub-key of it, and
 * pass it to ReadPlacementFrom or WritePlacementTo. Both directions use the PlacementValues table
 * for the value names, and their field arrays follow its order. Without an application key nothing
 * is read or written.
 */
#include "formmanager/FormManager.h"

#include <stdexcept>

#include "platform/desktop/WindowPlacement.h"

namespace {

// One stored integer: its value name and the number used when that value is missing. Fields are
// addressed by row index, so moving or adding a row means changing ReadPlacementRecord and
// WritePlacementTo as well.
struct TPlacementValue
{
    const char16_t* Name;
    int32_t Default;
};

// Stored in this order; the defaults put a normal 640 x 480 window at (5, 5).
constexpr TPlacementValue PlacementValues[] = {
    {u"WinFlags", static_cast<int32_t>(WPF_RESTORETOMAXIMIZED)},
    {u"WinShowCmd", static_cast<int32_t>(SW_SHOW)},
    {u"WinMinPosX", -1},
    {u"WinMinPosY", -1},
    {u"WinMaxPosX", -1},
    {u"WinMaxPosY", -1},
    {u"WinNormPosLeft", 5},
    {u"WinNormPosTop", 5},
    {u"WinNormPosRight", 645},
    {u"WinNormPosBottom", 485},
};
constexpr size_t PlacementValueCount = std::size(PlacementValues);

// A negative number does not fit the record's unsigned fields.
uint32_t ToUnsignedField(int32_t Value)
{
    // A plain cast would turn -1 into 4294967295.
    if (Value < 0)
        throw std::out_of_range("Range check error");
    return static_cast<uint32_t>(Value);
}

WINDOWPLACEMENT ReadPlacementRecord(const TRegistry& Registry)
{
    int32_t Fields[PlacementValueCount];
    for (size_t I = 0; I < PlacementValueCount; ++I) {
        const String Name = PlacementValues[I].Name;
        Fields[I] = Registry.ValueExists(Name) ? Registry.ReadInteger(Name) : PlacementValues[I].Default;
        // Only the flags and the show command are unsigned, so -1 is accepted for WinMinPosX but
        // throws for WinFlags. Checking inside the loop throws before any later value is read.
        if (I < 2)
            ToUnsignedField(Fields[I]);
    }
    WINDOWPLACEMENT Placement;
    Placement.length = sizeof(WINDOWPLACEMENT);
    Placement.flags = ToUnsignedField(Fields[0]);
    Placement.showCmd = ToUnsignedField(Fields[1]);
    Placement.ptMinPosition = POINT{Fields[2], Fields[3]};
    Placement.ptMaxPosition = POINT{Fields[4], Fields[5]};
    Placement.rcNormalPosition = RECT{Fields[6], Fields[7], Fields[8], Fields[9]};
    return Placement;
}

void ReadPlacementFrom(const String& KeyPath, QWidget* Form)
{
    if (AppRegistryKey.empty())
        return;
    TRegistry Registry(KEY_READ);
    Registry.SetRootKey(HKEY_CURRENT_USER);
    if (!Registry.OpenKey(KeyPath, false))
        return;
    const WINDOWPLACEMENT Placement = ReadPlacementRecord(Registry);
    // A rectangle without positive width is ignored and the form stays as it is. With a stored
    // left of 700 and no stored right, the default 645 is not greater, so nothing is applied. The
    // height is not checked.
    if (Placement.rcNormalPosition.right > Placement.rcNormalPosition.left)
        SetWindowPlacement(Form, Placement);
    Registry.CloseKey();
}

void WritePlacementTo(const String& KeyPath, QWidget* Form)
{
    if (AppRegistryKey.empty())
        return;
    TRegistry Registry(KEY_READ | KEY_WRITE);
    Registry.SetRootKey(HKEY_CURRENT_USER);
    if (!Registry.OpenKey(KeyPath, true))
        return;
    WINDOWPLACEMENT Placement;
    Placement.length = sizeof(WINDOWPLACEMENT);
    // The key may already have been created by now, but no value has been written to it.
    if (!GetWindowPlacement(Form, Placement))
        return;
    // Must stay in the order of PlacementValues, which supplies the names in the loop below.
    const int32_t Fields[PlacementValueCount] = {
        static_cast<int32_t>(Placement.flags),
        static_cast<int32_t>(Placement.showCmd),
        Placement.ptMinPosition.x,
        Placement.ptMinPosition.y,
        Placement.ptMaxPosition.x,
        Placement.ptMaxPosition.y,
        Placement.rcNormalPosition.left,
        Placement.rcNormalPosition.top,
        Placement.rcNormalPosition.right,
        Placement.rcNormalPosition.bottom,
    };
    for (size_t I = 0; I < PlacementValueCount; ++I)
        Registry.WriteInteger(PlacementValues[I].Name, Fields[I]);
    Registry.CloseKey();
}

String SubKeyPath(const String& Key)
{
    // Never empty, even without an application key, which is why the read and write helpers test
    // AppRegistryKey and not KeyPath.
    return AppRegistryKey + u"\\" + Key;
}

} // namespace

void TFormManager::ReadPlacement(QWidget* Form)
{
    ReadPlacementFrom(AppRegistryKey, Form);
}

void TFormManager::WritePlacement(QWidget* Form)
{
    WritePlacementTo(AppRegistryKey, Form);
}

// A sub-key with only some of the values takes the same defaults as the plain read.
void TFormManager::ReadPlacementEx(const String& Key, QWidget* Form)
{
    ReadPlacementFrom(SubKeyPath(Key), Form);
}

void TFormManager::WritePlacementEx(const String& Key, QWidget* Form)
{
    WritePlacementTo(SubKeyPath(Key), Form);
}
