#include "app/MemoView.h"

#include <QMimeData>

#include "app/MemoFill.h"

QMimeData* TMemoView::createMimeDataFromSelection() const
{
    auto* Data = new QMimeData;
    Data->setText(MemoText(textCursor()));
    // The hint that KDE's clipboard and wl-clipboard honour.
    Data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    Q_EMIT TextOffered();
    return Data;
}
