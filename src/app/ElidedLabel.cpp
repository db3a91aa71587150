#include "app/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

// The width a caption asks for at least, so that the label never widens its window.
constexpr int LeastChars = 12;

} // namespace

QSize TElidedLabel::sizeHint() const
{
    return minimumSizeHint();
}

QSize TElidedLabel::minimumSizeHint() const
{
    const QMargins Margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * LeastChars + Margins.left() + Margins.right(),
            fontMetrics().height() + Margins.top() + Margins.bottom()};
}

bool TElidedLabel::Elided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

bool TElidedLabel::event(QEvent* Event)
{
    // A file name's "&" is no mnemonic: the caption gives its buddy no key.
    if (Event->type() == QEvent::Shortcut)
        return true;
    if (Event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* Help = static_cast<QHelpEvent*>(Event);
        if (Elided())
            QToolTip::showText(Help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(Event);
}

void TElidedLabel::paintEvent(QPaintEvent* /*Event*/)
{
    QPainter Painter(this);
    const QRect Area = contentsRect();
    const QString Shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, Area.width());
    style()->drawItemText(&Painter, Area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), Shown, foregroundRole());
}
