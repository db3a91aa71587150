/*
 * Filters the URLs of a drop down to existing local files with the wanted ending; null or URL-free
 * data gives an empty list.
 */
#include "app/DroppedFiles.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

QStringList DroppedFiles(const QMimeData* Data, const QString& Suffix)
{
    QStringList Files;
    if (Data == nullptr || !Data->hasUrls()) {
        return Files;
    }
    for (const QUrl& Url : Data->urls()) {
        if (!Url.isLocalFile()) {
            continue;
        }
        const QString Path = Url.toLocalFile();
        // With ".vyk", "A.VYK" passes but a folder named "a.vyk" does not.
        if (Path.endsWith(Suffix, Qt::CaseInsensitive) && QFileInfo(Path).isFile()) {
            Files << Path;
        }
    }
    return Files;
}
