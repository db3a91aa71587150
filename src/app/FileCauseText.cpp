/*
 * Turns the outcome codes of file operations into German sentences for the window. A table holds
 * one sentence per cause at the index equal to the cause's value, which is checked at compile
 * time, so FileCauseText is a plain array access with a fallback for values outside the table.
 * DecryptionCauseText replaces one cause and passes the rest to the same lookup, while
 * OriginalFormatNote joins its sentences without the table. Nothing here keeps state between
 * calls.
 */
#include "app/FileCauseText.h"

#include <QCoreApplication>
#include <iterator>
#include <utility>

namespace {

// One row per cause, in the order of the enumeration; the checks below keep the two together.
constexpr std::pair<TFileCause, const char*> CauseTexts[] = {
    {fcNone, "Kein Fehler."},
    {fcNotFound, "Die Datei wurde nicht gefunden."},
    {fcNotRegular, "Das ist keine gewöhnliche Datei, sondern ein Ordner, ein Gerät oder eine Verknüpfung darauf."},
    {fcEmpty, "Die Datei ist leer; es gibt nichts zu verschlüsseln."},
    {fcTooShort, "Die Datei ist zu kurz, um eine VYK-Datei zu sein."},
    {fcBadMagic, "Das ist keine VYK-Datei."},
    {fcBadTag, "Die VYK-Datei hat ein unbekanntes Format."},
    {fcNegativeSize, "Die VYK-Datei ist beschädigt: Die angegebene Größe ist ungültig."},
    {fcBodyNotBlocks, "Die VYK-Datei ist beschädigt: Ihr Inhalt endet mitten in einem Block."},
    {fcIncomplete, "Die Datei ist unvollständig: Am Ende fehlt ein Teil."},
    {fcWrongPassword, "Das Passwort ist falsch oder die Datei ist beschädigt."},
    {fcTooLarge, "Die Datei ist zu groß."},
    {fcNoAccess, "Sie haben keine Berechtigung, auf die Datei zuzugreifen."},
    {fcInUse, "Die Datei wird gerade von einem anderen Programm benutzt."},
    {fcDiskFull, "Auf dem Datenträger ist nicht mehr genug Platz frei."},
    {fcIoError, "Beim Lesen oder Schreiben der Datei ist ein Fehler aufgetreten."},
    {fcAborted, "Der Vorgang wurde abgebrochen."},
    {fcSameFile, "Die VYK-Datei würde die Textdatei selbst überschreiben."},
    {fcNameTooLong, "Der Name der VYK-Datei ist zu lang."},
    {fcPasswordNotInCodePage, "Das Passwort enthält Zeichen, die es in Windows-1252 nicht gibt."},
    {fcSourceChanged, "Die Textdatei wurde während des Verschlüsselns verändert und wird deshalb nicht gelöscht."},
    {fcSourceIsLink, "Die Textdatei ist eine Verknüpfung und wird deshalb nicht gelöscht."},
    {fcSourceHasLinks, "Die Textdatei hat weitere Namen (harte Verknüpfungen) und wird deshalb nicht gelöscht."},
    {fcLinkLoop, "Der Name führt über Verknüpfungen im Kreis und zu keiner Datei."},
    {fcUnknownVersion, "Die VYK-Datei ist beschädigt: Ihre Formatversion gibt es nicht."},
    {fcDeleteFailed, "Die Textdatei konnte nicht gelöscht werden."},
    {fcCollision, "Eine andere Datei der Liste wird bereits in dieselbe VYK-Datei verschlüsselt."},
    {fcTargetLink, "Die VYK-Datei ist eine Verknüpfung, die auf keine VYK-Datei zeigt. Die Textdatei bleibt erhalten."},
    {fcSourceShrank,
     "Die Textdatei wurde beim Verschlüsseln kürzer. Es wurde keine VYK-Datei geschrieben, die Textdatei "
     "bleibt erhalten."},
    {fcNoMemory, "Nicht genug Arbeitsspeicher."},
    {fcSameText, "Diese Textdatei steht schon weiter oben in der Liste."},
    {fcUnsupportedVersion, "Die VYK-Datei hat eine neuere Formatversion, die dieses Programm nicht kennt."},
    {fcHeaderDamaged, "Der Kopf der VYK-Datei ist beschädigt."},
    {fcParamsOutOfRange, "Die VYK-Datei verlangt Schlüsselparameter außerhalb der erlaubten Grenzen."},
    {fcChunkDamaged, "Die VYK-Datei ist beschädigt oder wurde verändert."},
    {fcTruncated, "Die VYK-Datei ist abgeschnitten: ihr Ende fehlt."},
    {fcTrailingData, "Hinter dem Ende der VYK-Datei stehen weitere Daten."},
    {fcKeyCheckFailed, "Das Passwort ist falsch, oder der Kopf der VYK-Datei ist beschädigt."},
    {fcPasswordUnusable, "Das Passwort lässt sich nicht in die Unicode-Normalform bringen."},
    {fcUnproven, "Das Passwort lässt sich für diese VYK-Datei nicht bestätigen."},
    {fcHardLinked, "Die Datei hat weitere harte Links."},
    {fcOriginalFormat, "Die VYK-Datei ist im alten Format, das Änderungen an der Datei nicht erkennt. Nach den "
                       "Optionen werden nur Container im neuen Format geöffnet."},
    {fcNotText, "Die entschlüsselte Datei enthält keinen Text."},
    {fcContainerChanged, "Die VYK-Datei wurde während des Lesens verändert."},
    {fcVerifyFailed, "Die neue VYK-Datei ließ sich nicht fehlerfrei zurücklesen."},
    {fcTargetNotContainer, "Unter diesem Namen steht eine Datei, die keine VYK-Datei ist; sie wird nicht ersetzt."},
};
// The array takes its length from its rows, so a cause added to the enumeration without a row
// stops the build here. The order check alone would not notice rows missing at the end, because it
// runs only over the rows that exist.
static_assert(std::size(CauseTexts) == static_cast<size_t>(fcCauseCount), "every cause has its text");

// Compares each row's cause with the row's own index. fcEmpty stands in row 3 and so must have the
// value 3; a new cause put before it in the enumeration would make it 4, and the build would fail
// until the new row stands in the same place.
constexpr bool InEnumerationOrder()
{
    for (size_t I = 0; I < std::size(CauseTexts); ++I) {
        if (CauseTexts[I].first != static_cast<TFileCause>(I)) {
            return false;
        }
    }
    return true;
}
static_assert(InEnumerationOrder(), "the texts stand in the order of the enumeration");

} // namespace

QString FileCauseText(TFileCause Cause)
{
    // As an unsigned index, a negative value would become a huge one, so the single comparison
    // covers both ends. fcCauseCount itself equals the table's size and gets the fallback too. The
    // rows are narrow strings with umlauts, hence the conversion from UTF-8.
    const auto Index = static_cast<size_t>(Cause);
    return Index < std::size(CauseTexts) ? QString::fromUtf8(CauseTexts[Index].second)
                                         : QStringLiteral("Unbekannter Fehler.");
}

// The table words fcEmpty for encryption, where there is nothing to encrypt, which would mislead
// after a decryption. Other causes, and values outside the table, get the same words as in
// FileCauseText.
QString DecryptionCauseText(TFileCause Cause)
{
    // A container whose header states no text is empty in its own way: there was nothing to decrypt.
    return Cause == fcEmpty ? QStringLiteral("Die VYK-Datei enthält keinen Text.") : FileCauseText(Cause);
}

// Builds one to three sentences: the warning about the format, then what Proof adds, then what
// PasswordFit adds. Both parameters have the same type, so swapped arguments compile, but their
// values then match none of the comparisons and the additions are silently lost. ppShortFill with
// ppPasswordCut gives all three sentences.
QString OriginalFormatNote(TPasswordProof Proof, TPasswordProof PasswordFit)
{
    QString Note = QStringLiteral("Altes Format: Änderungen an der Datei werden nicht erkannt.");
    // Two different results lead to the same words, since in either case the password could not be
    // checked. Other values of Proof add nothing.
    if (Proof == ppShortFill || Proof == ppExtraBlocks) {
        Note += QStringLiteral(" Das Passwort ließ sich nicht prüfen.");
    }
    // PasswordFit carries a single value, so at most one of these sentences is added; a value
    // other than these two adds none. Each addition starts with a space because it is joined
    // directly to the full stop before it.
    if (PasswordFit == ppPasswordCut) {
        Note += QStringLiteral(" Nur die ersten 16 Zeichen des Passworts zählen.");
    } else if (PasswordFit == ppPasswordReplaced) {
        Note += QStringLiteral(" Zeichen außerhalb von Windows-1252 zählten als „?“.");
    }
    return Note;
}
