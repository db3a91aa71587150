#pragma once

#include <cstdint>

#include "util/NotifyEvent.h"
#include "util/String.h"

class QWidget;
class TResourceManager;

enum TLanguage : std::uint8_t { lgEnglish, lgGerman, lgFrench, lgItalian, lgSpanish, lgRussian, lgJapanese, lgChinese };

// The language of the process; every TLanguageManager reads and writes this one value.
extern TLanguage CurrentLanguage;
// The process-wide resource manager, alive between InitializeLanguageUnit and FinalizeLanguageUnit.
extern TResourceManager* GlobalResourceManager;

// Creates GlobalResourceManager and opens the library of CurrentLanguage. Does nothing while started.
void InitializeLanguageUnit();
// Frees GlobalResourceManager, which unloads its library. Does nothing while not started.
void FinalizeLanguageUnit();

// The library file of a language, "lgeng.dll" for values outside the enumeration.
String LanguageDllName(TLanguage Language);
// The Windows primary language id of a language, 9 for values outside the enumeration.
int LanguageToLangID(TLanguage Language);
// The language of a primary language id; lgEnglish for every unknown id.
TLanguage LangIDToLanguage(int LangID);

// The resource string with that number from GlobalResourceManager, or Default when that is empty.
String GetResStringDef(int ResID, const String& Default);

// The language selection. It holds no language of its own: Language is CurrentLanguage.
class TLanguageManager : public TObject
{
public:
    TLanguage Language() const { return CurrentLanguage; }
    // A new language unloads the old library, loads its own and raises OnChange, loaded or not.
    void SetLanguage(TLanguage Value);

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    String GetResString(int ResID) const;

    // Puts strings on Form and its components by their "Tag" property (Qt builds only).
    void SetStringResources(QWidget* Form) const;

private:
    TNotifyEvent FOnChange;
};
