#include "app/FileMessage.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QWidget>

namespace {

// Room beside the title for the window manager's icon and buttons.
constexpr int TitleBarExtra = 160;

} // namespace

bool ShowFileMessage(QWidget* Parent, const QString& Text, const QString& FileName, const QString& Reason,
                     const QString& Offer)
{
    QMessageBox Box(QMessageBox::Warning, Parent->windowTitle(), Text, QMessageBox::Ok, Parent);
    Box.setObjectName(QStringLiteral("MessageBox"));
    QPushButton* Offered = Offer.isEmpty() ? nullptr : Box.addButton(Offer, QMessageBox::ActionRole);
    Box.setDefaultButton(QMessageBox::Ok);
    Box.setEscapeButton(QMessageBox::Ok);
    QString Detail = FileName;
    if (!Reason.isEmpty()) {
        Detail += (Detail.isEmpty() ? QString() : QStringLiteral("\n")) + Reason;
    }
    Box.setInformativeText(Detail);
    if (auto* Grid = qobject_cast<QGridLayout*>(Box.layout())) {
        const int TitleWidth = QFontMetrics(Box.font()).horizontalAdvance(Box.windowTitle()) + TitleBarExtra;
        Grid->addItem(new QSpacerItem(TitleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), Grid->rowCount(), 0,
                      1, Grid->columnCount());
    }
    Box.exec();
    return Offered != nullptr && Box.clickedButton() == Offered;
}
