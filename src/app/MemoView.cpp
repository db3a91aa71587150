/*
 * Copying and dragging a selection hand out MemoText's result as plain text.
 */
#include "app/MemoView.h"

#include <QMimeData>

#include "app/MemoFill.h"

QMimeData* TMemoView::createMimeDataFromSelection() const
{
    auto* Data = new QMimeData;
    Data->setText(MemoText(textCursor()));
    return Data;
}
