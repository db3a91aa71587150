/*
 * Keeps the language of the process together with the resource manager that serves its strings.
 * One table ties each language to its library name and language id, and InfoOf reads it with a
 * bounds check. Before InitializeLanguageUnit and after FinalizeLanguageUnit, lookups give an
 * empty string or the caller's default.
 */
#include "services/LanguageManager.h"

#include <array>

#include "services/ResourceManager.h"

TLanguage CurrentLanguage = lgEnglish;
TResourceManager* GlobalResourceManager = nullptr;

namespace {

struct TLanguageInfo
{
    const char16_t* DllName;
    int LangID;
};

// The rows follow the order of the TLanguage enumerators, because the value is the index: lgFrench
// is 2 and finds 0x0C, and LangIDToLanguage turns 0x0C back into 2.
constexpr std::array<TLanguageInfo, 8> LanguageTable{{
    {u"lgeng.dll", 0x09},
    {u"lgger.dll", 0x07},
    {u"lgfre.dll", 0x0C},
    {u"lgita.dll", 0x10},
    {u"lgspa.dll", 0x0A},
    {u"lgrus.dll", 0x19},
    {u"lgjap.dll", 0x11},
    {u"lgchi.dll", 0x04},
}};

const TLanguageInfo& InfoOf(TLanguage Language)
{
    const auto Index = static_cast<std::size_t>(Language);
    return Index < LanguageTable.size() ? LanguageTable[Index] : LanguageTable[lgEnglish];
}

} // namespace

void InitializeLanguageUnit()
{
    if (GlobalResourceManager != nullptr)
        return;
    GlobalResourceManager = new TResourceManager();
    GlobalResourceManager->OpenResourceDll(LanguageDllName(CurrentLanguage));
}

void FinalizeLanguageUnit()
{
    delete GlobalResourceManager;
    // Lookups test this pointer, and InitializeLanguageUnit starts again only when it is null.
    GlobalResourceManager = nullptr;
}

String LanguageDllName(TLanguage Language)
{
    return InfoOf(Language).DllName;
}

int LanguageToLangID(TLanguage Language)
{
    return InfoOf(Language).LangID;
}

TLanguage LangIDToLanguage(int LangID)
{
    for (std::size_t Index = 0; Index < LanguageTable.size(); ++Index) {
        if (LanguageTable[Index].LangID == LangID)
            return static_cast<TLanguage>(Index);
    }
    return lgEnglish;
}

String GetResStringDef(int ResID, const String& Default)
{
    String S = GlobalResourceManager != nullptr ? GlobalResourceManager->GetResourceStr(ResID) : String();
    return S.empty() ? Default : S;
}

void TLanguageManager::SetLanguage(TLanguage Value)
{
    if (Value == CurrentLanguage)
        return;
    // Set before the handler runs, so OnChange sees the new language. Without a manager only this
    // value changes, and InitializeLanguageUnit opens the matching library later.
    CurrentLanguage = Value;
    if (GlobalResourceManager != nullptr)
        GlobalResourceManager->OpenResourceDll(LanguageDllName(Value));
    if (FOnChange)
        FOnChange(this);
}

String TLanguageManager::GetResString(int ResID) const
{
    return GlobalResourceManager != nullptr ? GlobalResourceManager->GetResourceStr(ResID) : String();
}
