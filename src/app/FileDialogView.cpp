/*
 * Puts an item delegate into a QFileDialog's tree view that words size and date cells by a fixed
 * German locale, then sizes the columns and the dialog from the view's font. The delegate asks
 * GermanFileDetail for these texts, which reads the raw size and time from the file system model
 * rather than its ready-made strings.
 */
#include "app/FileDialogView.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>

namespace {

// The columns of QFileSystemModel.
enum TColumn { coName = 0, coSize = 1, coType = 2, coDate = 3 };

const QLocale& German()
{
    static const QLocale Locale(QLocale::German, QLocale::Germany);
    return Locale;
}

class TGermanDetails : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        // The base class fills Option from the model, text included, so the replacement has to
        // come after it.
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (Index.column() == coSize || Index.column() == coDate)
            Option->text = GermanFileDetail(Index);
    }
};

} // namespace

QString GermanFileDetail(const QModelIndex& Index)
{
    // With another kind of model, such as a proxy, the cast gives null and the model's own display
    // text is used.
    const auto* Model = qobject_cast<const QFileSystemModel*>(Index.model());
    if (Model == nullptr)
        return Index.data().toString();
    switch (Index.column()) {
    case coSize:
        // A folder's size cell stays empty. The traditional format divides by 1024, so 1536 bytes
        // show as 1,5 in the kilobyte unit.
        return Model->isDir(Index)
                   ? QString()
                   : German().formattedDataSize(Model->size(Index), 1, QLocale::DataSizeTraditionalFormat);
    case coDate:
        return German().toString(Model->lastModified(Index), QStringLiteral("dd.MM.yyyy HH:mm"));
    default:
        return Index.data().toString();
    }
}

void SetGermanFileDetails(QFileDialog* Dialog)
{
    auto* View = Dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (View == nullptr)
        return;
    // The view does not take ownership of a delegate; having the view as parent is what deletes
    // it.
    View->setItemDelegate(new TGermanDetails(View));
    // Room for the widest texts of each column, and a name column that takes the rest.
    const QFontMetrics Metrics(View->font());
    const int Padding = 2 * Metrics.averageCharWidth() + 16;
    QHeaderView* Header = View->header();
    Header->setMinimumSectionSize(Metrics.horizontalAdvance(QStringLiteral("Name")) + Padding);
    Header->resizeSection(coSize, Metrics.horizontalAdvance(QStringLiteral("1.023,9 KB")) + Padding);
    // The file types are the desktop's own descriptions, such as "Einfaches Textdokument".
    Header->resizeSection(coType, Metrics.horizontalAdvance(QStringLiteral("Einfaches Textdokument")) + Padding);
    Header->resizeSection(coDate, Metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + Padding);
    Header->resizeSection(coName, 30 * Metrics.averageCharWidth());
    int Columns = 0;
    // Read back from the header, so a column held at the minimum size counts with its real width.
    for (int Column = coName; Column <= coDate; ++Column)
        Columns += Header->sectionSize(Column);
    // The side bar and the frame besides the columns.
    Dialog->resize(std::max(Dialog->width(), Columns + 260), std::max(Dialog->height(), 420));
}
