#pragma once

#include <QString>

#include "util/String.h"

// The program's UTF-16 strings and Qt's, unit for unit.
inline QString ToQString(const String& Text)
{
    return QString::fromStdU16String(Text);
}

inline String FromQString(const QString& Text)
{
    return Text.toStdU16String();
}
