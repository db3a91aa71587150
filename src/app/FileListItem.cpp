/*
 * Orders list items by one shared German collator, and keeps the deleted state in a data role of
 * the item, apart from its struck-out look.
 */
#include "app/FileListItem.h"

#include <QCollator>
#include <QFont>
#include <QLocale>
#include <QPalette>

namespace {

constexpr int DeletedRole = Qt::UserRole + 1;

const QCollator& GermanCollator()
{
    static const QCollator Collator = [] {
        QCollator Result{QLocale(QLocale::German, QLocale::Germany)};
        Result.setCaseSensitivity(Qt::CaseInsensitive);
        // Runs of digits compare by their value: "Brief 2" comes before "Brief 10".
        Result.setNumericMode(true);
        return Result;
    }();
    return Collator;
}

} // namespace

bool TFileListItem::operator<(const QListWidgetItem& Other) const
{
    const int Order = GermanCollator().compare(text(), Other.text());
    // Names that collate alike still get one fixed order.
    return Order != 0 ? Order < 0 : text() < Other.text();
}

void TFileListItem::MarkDeleted()
{
    QFont Struck = font();
    Struck.setStrikeOut(true);
    setFont(Struck);
    setForeground(QPalette().brush(QPalette::Disabled, QPalette::Text));
    setToolTip(QStringLiteral("Nach dem Verschlüsseln gelöscht"));
    setData(Qt::AccessibleDescriptionRole, QStringLiteral("gelöscht"));
    setData(DeletedRole, true);
}

bool TFileListItem::Deleted() const
{
    // An item that was never marked has no value in this role, which reads as false.
    return data(DeletedRole).toBool();
}
