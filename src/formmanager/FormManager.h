#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QWidget>

#include "formmanager/ControlTable.h"
#include "formmanager/FormManagerUnit.h"
#include "formmanager/stream/FormStream.h"
#include "platform/registry/Registry.h"
#include "services/LanguageManager.h"
#include "services/UserManager.h"
#include "util/String.h"

// The application's registry key path under the root, without a leading backslash
// ("Software\Brelmacore\Kelbraxo\1.0" in this program). Empty at start.
extern String AppRegistryKey;

// Sender and what changed: a TFormChange.
using TFormNotifyEvent = std::function<void(TFormManager* Sender, int ChangeID)>;
// Reports a control's computed state instead of applying it.
using TFormLevelEvent = std::function<void(TFormManager* Sender, QWidget* Control, bool Enabled)>;
using TFormEvent = std::function<void(TFormManager* Sender)>;

// Non-visual component owned by a form: typed options and window placement in the registry,
// plus the control table that applies resource strings and user levels to the form's controls.
class TFormManager : public QObject
{
    Q_OBJECT

public:
    // Joins the end of the chain, which it leaves when destroyed.
    explicit TFormManager(QWidget* AOwner);
    ~TFormManager() override;

    // ---- Options under AppRegistryKey + "\Options" --------------------------------------------------
    // These use no state of the instance. Reads return Default when the key or value is missing and
    // never create a key; a value of another type raises ERegistryException. Writes create the key and
    // give up silently when it cannot be created.
    static bool ReadOption(const String& Valuename, bool Default);
    static bool ReadOptionEx(HKEY Key, const String& Valuename, bool Default);
    static int32_t ReadOption(const String& Valuename, int32_t Default);
    static int32_t ReadOptionEx(HKEY Key, const String& Valuename, int32_t Default);
    static long double ReadOption(const String& Valuename, long double Default);
    static long double ReadOptionEx(HKEY Key, const String& Valuename, long double Default);
    static String ReadOption(const String& Valuename, const String& Default);
    static String ReadOptionEx(HKEY Key, const String& Valuename, const String& Default);

    static void WriteOption(const String& Valuename, bool Value);
    static void WriteOptionEx(HKEY Key, const String& Valuename, bool Value);
    static void WriteOption(const String& Valuename, int32_t Value);
    static void WriteOptionEx(HKEY Key, const String& Valuename, int32_t Value);
    static void WriteOption(const String& Valuename, long double Value);
    static void WriteOptionEx(HKEY Key, const String& Valuename, long double Value);
    static void WriteOption(const String& Valuename, const String& Value);
    static void WriteOptionEx(HKEY Key, const String& Valuename, const String& Value);

    // Literals: a UTF-16 literal is a string (not a Boolean), a double literal an Extended.
    static String ReadOption(const String& Valuename, const char16_t* Default)
    {
        return ReadOption(Valuename, String(Default));
    }
    static String ReadOptionEx(HKEY Key, const String& Valuename, const char16_t* Default)
    {
        return ReadOptionEx(Key, Valuename, String(Default));
    }
    static long double ReadOption(const String& Valuename, double Default)
    {
        return ReadOption(Valuename, static_cast<long double>(Default));
    }
    static long double ReadOptionEx(HKEY Key, const String& Valuename, double Default)
    {
        return ReadOptionEx(Key, Valuename, static_cast<long double>(Default));
    }
    static void WriteOption(const String& Valuename, const char16_t* Value) { WriteOption(Valuename, String(Value)); }
    static void WriteOptionEx(HKEY Key, const String& Valuename, const char16_t* Value)
    {
        WriteOptionEx(Key, Valuename, String(Value));
    }
    static void WriteOption(const String& Valuename, double Value)
    {
        WriteOption(Valuename, static_cast<long double>(Value));
    }
    static void WriteOptionEx(HKEY Key, const String& Valuename, double Value)
    {
        WriteOptionEx(Key, Valuename, static_cast<long double>(Value));
    }
    // Narrow literals would silently turn into Booleans.
    static bool ReadOption(const String&, const char*) = delete;
    static bool ReadOptionEx(HKEY, const String&, const char*) = delete;
    static void WriteOption(const String&, const char*) = delete;
    static void WriteOptionEx(HKEY, const String&, const char*) = delete;

    // ---- Window placement ---------------------------------------------------------------------------
    // Plain forms use the key AppRegistryKey, Ex forms AppRegistryKey + "\" + Key, under HKEY_CURRENT_USER.
    // Nothing happens when AppRegistryKey is empty. A stored negative WinFlags or WinShowCmd raises
    // std::out_of_range, a value of another type ERegistryException; nothing is applied then.
    static void ReadPlacement(QWidget* Form);
    static void WritePlacement(QWidget* Form);
    static void ReadPlacementEx(const String& Key, QWidget* Form);
    static void WritePlacementEx(const String& Key, QWidget* Form);

    // ---- Control table, string resources, user levels, change notification --------------------------
    // (members of the control table live below this line)

    // Turns the raw lines "Name<TAB>Number<TAB>LevelName" into entries, dropping malformed lines and
    // keeping the entries AddCtrl made before, then applies strings and levels as AutoRes and AutoLevel
    // say. Runs once; call it when the form and all its components exist, after ReadTableData.
    // A number beyond 32 bits raises EConvertError.
    void Loaded();

    bool AutoRes() const { return FAutoRes; }
    void SetAutoRes(bool Value) { FAutoRes = Value; }
    bool AutoLevel() const { return FAutoLevel; }
    void SetAutoLevel(bool Value) { FAutoLevel = Value; }
    // The table's lines: the control names once loaded. There is no form designer, so it is read-only.
    const TStringList& Strings() const { return FStrings.Lines(); }

    const TFormNotifyEvent& OnChange() const { return FOnChange; }
    // Replaces the manager's own reaction to changes (re-applying, OnLanguageChange, OnUserChange).
    void SetOnChange(TFormNotifyEvent Value) { FOnChange = std::move(Value); }
    const TFormLevelEvent& OnLevelChange() const { return FOnLevelChange; }
    void SetOnLevelChange(TFormLevelEvent Value) { FOnLevelChange = std::move(Value); }
    const TFormEvent& OnLanguageChange() const { return FOnLanguageChange; }
    void SetOnLanguageChange(TFormEvent Value) { FOnLanguageChange = std::move(Value); }
    const TFormEvent& OnUserChange() const { return FOnUserChange; }
    void SetOnUserChange(TFormEvent Value) { FOnUserChange = std::move(Value); }

    // AppRegistryKey; a different text notifies every manager with chRegistryKey.
    String RegistryKey() const { return AppRegistryKey; }
    void SetRegistryKey(const String& Value);
    // The process-wide language and user; each write notifies every manager (chLanguage, chUser), also
    // unchanged.
    TLanguage Language() const;
    void SetLanguage(TLanguage Value);
    TUser User() const;
    void SetUser(const TUser& Value);

    // Tables are copied line by line with fresh items; lines from a plain string list carry none.
    void Assign(const TStringList& Source);
    void Assign(const TFormManager& Source);
    void AssignTo(TStringList& Dest) const;

    // Appends an entry (an earlier one of the same name keeps winning) and re-applies the form.
    void AddCtrl(const String& AName, int AResID, TUserLevel AUserLevel);
    // Removes the first entry of that name; nothing is re-applied.
    void DelCtrl(const String& AName);
    int GetCtrlResID(const String& AName) const;
    TUserLevel GetCtrlUserLevel(const String& AName) const;
    bool IsCtrlEnabled(const String& AName) const;
    void SetStringResources();
    void SetCtrlLevels();

    // The stored language under AppRegistryKey, the user's root first; lgEnglish when none.
    static TLanguage ReadLanguage();
    static void WriteLanguage(TLanguage ALanguage);

    // The form-stored table "Data": the raw lines, as a form stream list of strings.
    [[nodiscard]] TFormStreamError ReadTableData(std::span<const std::uint8_t> Bytes, std::size_t& Pos);
    void WriteTableData(TFormBytes& Out) const;
    // Whether "Data" needs writing, compared with the manager of an ancestor form (or none).
    bool HasTableData(const TFormManager* Ancestor) const;

    // The manager created after this one among those alive; nullptr for the last.
    TFormManager* Next() const;

private:
    QWidget* OwnerForm() const;
    // Strings, then levels, as AutoRes and AutoLevel say.
    void ApplyAutomatically();
    void ManagerChanged(TFormManager* Sender, int ChangeID);

    bool FAutoRes = true;
    bool FAutoLevel = true;
    TControlTable FStrings;
    bool FLoaded = false;
    TFormNotifyEvent FOnChange = [this](TFormManager* Sender, int ChangeID) { ManagerChanged(Sender, ChangeID); };
    TFormLevelEvent FOnLevelChange;
    TFormEvent FOnLanguageChange;
    TFormEvent FOnUserChange;
};
