#include "formmanager/FormManager.h"

namespace {

constexpr char16_t LanguageValue[] = u"Language";

} // namespace

TLanguage TFormManager::ReadLanguage()
{
    if (AppRegistryKey.empty())
        return lgEnglish;
    TRegistry Registry(KEY_READ);
    // The user's choice wins; the machine-wide value serves users who never stored one.
    for (const HKEY Root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        Registry.SetRootKey(Root);
        if (!Registry.OpenKey(AppRegistryKey, false))
            continue;
        if (Registry.ValueExists(LanguageValue)) {
            const TLanguage Language = LangIDToLanguage(Registry.ReadInteger(LanguageValue));
            Registry.CloseKey();
            return Language;
        }
        Registry.CloseKey();
    }
    return lgEnglish;
}

void TFormManager::WriteLanguage(TLanguage ALanguage)
{
    if (AppRegistryKey.empty())
        return;
    TRegistry Registry(KEY_READ | KEY_WRITE);
    Registry.SetRootKey(HKEY_CURRENT_USER);
    if (!Registry.OpenKey(AppRegistryKey, true))
        return;
    Registry.WriteInteger(LanguageValue, LanguageToLangID(ALanguage));
    (void)Registry.CloseKey(); // a language that cannot be stored is given up silently
}
