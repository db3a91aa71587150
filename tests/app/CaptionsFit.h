#pragma once

// Whether a form's captions are shown whole with the fonts this desktop really has: the designed sizes
// come from another system's fonts, and a caption cut at its end reads as a different word.

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <string>

// The width a caption needs on its control: a push button its text with the style's margin and frame, as
// the style itself counts them, but without the style's wish for a wider button; everything else what
// it asks for itself.
inline int CaptionWidth(const QWidget* Control)
{
    const auto* Push = qobject_cast<const QPushButton*>(Control);
    if (Push == nullptr)
        return Control->sizeHint().width();
    const QStyle* Style = Push->style();
    return Push->fontMetrics().horizontalAdvance(Push->text()) +
           Style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, Push) +
           2 * Style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, Push);
}

// The labels and buttons showing on Form (a shown window) whose caption needs more room than they have,
// each with the size it needs and the size it has; empty when all fit. Word-wrapping labels, buttons
// showing only a picture and other windows are left out.
inline std::string CutCaptions(const QWidget& Form)
{
    std::string Cut;
    const auto Check = [&](const QWidget* Control, const QString& Text) {
        if (Control->window() != &Form || !Control->isVisibleTo(&Form) || Text.isEmpty())
            return;
        const int Width = CaptionWidth(Control);
        const int Height = Control->fontMetrics().height();
        if (Width <= Control->width() && Height <= Control->height())
            return;
        Cut += Control->objectName().toStdString() + " needs " + std::to_string(Width) + "x" + std::to_string(Height) +
               ", has " + std::to_string(Control->width()) + "x" + std::to_string(Control->height()) + "; ";
    };
    for (const QLabel* Label : Form.findChildren<QLabel*>()) {
        if (!Label->wordWrap())
            Check(Label, Label->text());
    }
    for (const QAbstractButton* Button : Form.findChildren<QAbstractButton*>()) {
        const auto* Tool = qobject_cast<const QToolButton*>(Button);
        if (Tool == nullptr || Tool->icon().isNull() || Tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
            Check(Button, Button->text());
    }
    return Cut;
}
