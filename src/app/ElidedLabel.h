#pragma once

#include <QLabel>

// A one-line caption that never asks its window for more room than a few characters: a text too long
// for the label is shown elided in the middle (so that the start and the end of a file name stay
// visible), and its whole text is the label's tooltip then. text() is always the whole text.
class TElidedLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // True when the text does not fit the label and is shown elided.
    bool Elided() const;

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
};
