#include "app/FileCauseText.h"

#include <QCoreApplication>
#include <array>
#include <utility>

namespace {

// One row per cause, in the order of the enumeration; the check below keeps the two together.
constexpr std::array<std::pair<TFileCause, const char*>, 24> CauseTexts{{
    {fcNone, "Kein Fehler."},
    {fcNotFound, "Die Datei existiert nicht."},
    {fcNotRegular, "Das ist keine gewöhnliche Datei (Ordner, Gerät oder Verknüpfung darauf)."},
    {fcEmpty, "Die Datei ist leer; es gibt nichts zu verschlüsseln."},
    {fcTooShort, "Die Datei ist zu kurz für eine VYK-Datei."},
    {fcBadMagic, "Das ist keine VYK-Datei."},
    {fcBadTag, "Die VYK-Datei hat eine unbekannte Kennung."},
    {fcNegativeSize, "Die VYK-Datei nennt eine ungültige Größe."},
    {fcBodyNotBlocks, "Die VYK-Datei ist beschädigt: ihr Inhalt besteht nicht aus ganzen Blöcken."},
    {fcIncomplete, "Die Datei ist unvollständig."},
    {fcWrongPassword, "Das Passwort ist falsch oder die Datei ist beschädigt."},
    {fcTooLarge, "Die Datei ist zu groß."},
    {fcNoAccess, "Der Zugriff wurde verweigert."},
    {fcInUse, "Die Datei wird von einem anderen Programm verwendet."},
    {fcDiskFull, "Auf dem Datenträger ist kein Platz mehr frei."},
    {fcIoError, "Die Datei konnte nicht gelesen oder geschrieben werden."},
    {fcAborted, "Abgebrochen."},
    {fcSameFile, "Die VYK-Datei wäre die Textdatei selbst."},
    {fcNameTooLong, "Der Name der VYK-Datei ist zu lang."},
    {fcPasswordNotInCodePage, "Das Passwort enthält Zeichen, die in Windows-1252 fehlen."},
    {fcSourceChanged, "Die Textdatei wurde während der Verschlüsselung geändert und bleibt erhalten."},
    {fcSourceIsLink, "Die Textdatei ist eine symbolische Verknüpfung und wird nicht gelöscht."},
    {fcDeleteFailed, "Die Textdatei konnte nicht gelöscht werden."},
    {fcCollision, "Eine andere Datei dieser Liste schreibt bereits dieselbe VYK-Datei."},
}};

constexpr bool InEnumerationOrder()
{
    for (size_t I = 0; I < CauseTexts.size(); ++I) {
        if (CauseTexts[I].first != static_cast<TFileCause>(I)) {
            return false;
        }
    }
    return CauseTexts.back().first == fcCollision;
}
static_assert(InEnumerationOrder(), "every cause has its text, in the order of the enumeration");

} // namespace

QString FileCauseText(TFileCause Cause)
{
    const auto Index = static_cast<size_t>(Cause);
    return Index < CauseTexts.size() ? QString::fromUtf8(CauseTexts[Index].second)
                                     : QStringLiteral("Unbekannter Fehler.");
}

QString DecryptionCauseText(TFileCause Cause)
{
    // A container whose header states no text is empty in its own way: there was nothing to decrypt.
    return Cause == fcEmpty ? QStringLiteral("Die VYK-Datei enthält keinen Text.") : FileCauseText(Cause);
}
