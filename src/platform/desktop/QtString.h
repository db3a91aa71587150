#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

#include "util/String.h"

// The program's UTF-16 strings and Qt's. Every conversion between the two goes through here, unit for
// unit: Qt's fromUtf16 would take a leading U+FEFF or U+FFFE for a byte-order mark and drop or swap it,
// which would change a password that begins with one.
inline QString ToQString(const String& Text)
{
    return QString(reinterpret_cast<const QChar*>(Text.data()), static_cast<qsizetype>(Text.size()));
}

inline String FromQString(const QString& Text)
{
    return Text.toStdU16String();
}

// Qt's units as they are, without a copy: for text that goes straight into a buffer that is wiped.
inline std::u16string_view QStringUnits(const QString& Text)
{
    return {reinterpret_cast<const char16_t*>(Text.utf16()), static_cast<std::size_t>(Text.size())};
}

// Units as they are, mark or not, from a buffer that no String holds (a wiped one).
inline QString QStringFromUnits(std::u16string_view Units)
{
    return QString(reinterpret_cast<const QChar*>(Units.data()), static_cast<qsizetype>(Units.size()));
}
