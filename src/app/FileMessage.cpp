#include "app/FileMessage.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>
#include <algorithm>

namespace {

// Room beside the title for the window manager's icon and buttons.
constexpr int TitleBarExtra = 160;
// Room beside the text for the box's icon and margins.
constexpr int IconRoom = 90;
// Room left free beside the box on the screen.
constexpr int ScreenMargin = 100;

// The width of the widest line of the texts in Font.
int WidestLine(const QFont& Font, const QStringList& Texts)
{
    const QFontMetrics Metrics(Font);
    int Widest = 0;
    for (const QString& Text : Texts) {
        for (const QString& Line : Text.split(u'\n'))
            Widest = std::max(Widest, Metrics.horizontalAdvance(Line));
    }
    return Widest;
}

} // namespace

void UseOwnButtonCaptions(QMessageBox& Box)
{
    if (QAbstractButton* Ok = Box.button(QMessageBox::Ok))
        Ok->setText(QStringLiteral("Ok"));
    if (QAbstractButton* Cancel = Box.button(QMessageBox::Cancel))
        Cancel->setText(QStringLiteral("Abbruch"));
}

bool ShowFileMessage(QWidget* Parent, const QString& Text, const QString& FileName, const QString& Reason,
                     const QString& Offer)
{
    QMessageBox Box(QMessageBox::Warning, Parent->windowTitle(), Text, QMessageBox::Ok, Parent);
    Box.setObjectName(QStringLiteral("MessageBox"));
    UseOwnButtonCaptions(Box);
    QPushButton* Offered = Offer.isEmpty() ? nullptr : Box.addButton(Offer, QMessageBox::ActionRole);
    Box.setDefaultButton(QMessageBox::Ok);
    Box.setEscapeButton(QMessageBox::Ok);
    QString Detail = FileName;
    if (!Reason.isEmpty()) {
        Detail += (Detail.isEmpty() ? QString() : QStringLiteral("\n")) + Reason;
    }
    Box.setInformativeText(Detail);
    if (auto* Grid = qobject_cast<QGridLayout*>(Box.layout())) {
        // Wide enough for the whole title, and for each line of the text unbroken (a reason broken at the
        // hyphen of "VYK-Datei" reads badly) as far as the screen allows.
        const int TitleWidth = QFontMetrics(Box.font()).horizontalAdvance(Box.windowTitle()) + TitleBarExtra;
        const int TextWidth = WidestLine(Box.font(), {Text, Detail}) + IconRoom;
        const int ScreenWidth = Parent->screen()->availableGeometry().width() - ScreenMargin;
        const int Width = std::max(TitleWidth, std::min(TextWidth, ScreenWidth));
        Grid->addItem(new QSpacerItem(Width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), Grid->rowCount(), 0, 1,
                      Grid->columnCount());
    }
    Box.exec();
    return Offered != nullptr && Box.clickedButton() == Offered;
}
