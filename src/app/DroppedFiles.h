#pragma once

#include <QStringList>

class QMimeData;

// The local files among Data's URLs whose names end in Suffix (letter case aside), in the order given.
QStringList DroppedFiles(const QMimeData* Data, const QString& Suffix);
