#pragma once

#include <cstdint>

#include <QObject>
#include <QWidget>

#include "platform/Registry.h"
#include "util/String.h"

// The application's registry key path under the root, without a leading backslash
// ("Software\Brelmacore\Kelbraxo\1.0" in this program). Empty at start.
extern String AppRegistryKey;

// Non-visual component owned by a form: typed options and window placement in the registry,
// plus the control table that applies resource strings and user levels to the form's controls.
class TFormManager : public QObject
{
    Q_OBJECT

public:
    explicit TFormManager(QWidget* AOwner) : QObject(AOwner) {}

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
};
