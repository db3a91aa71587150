#pragma once

#include <QListWidgetItem>

// A file of the batch list. The list sorts as a German user expects (umlauts beside their letter,
// letter case aside); a text deleted after its encryption is marked as such.
class TFileListItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;

    bool operator<(const QListWidgetItem& Other) const override;

    void MarkDeleted();
    [[nodiscard]] bool Deleted() const;
};
