/*
 * Supplies two icons that are drawn from vector paths whenever they are needed, so they suit any
 * size. Each public function passes a drawing to Painted, which wraps it with two colours of the
 * palette in an icon engine. The colours are read at that moment, so an icon already made does not
 * follow a later palette change.
 */
#include "app/PaintedIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QtMath>
#include <functional>
#include <utility>

namespace {

// Draws into a square of 16 units, for the colour given.
using TDrawing = std::function<void(QPainter& Painter, const QColor& Colour)>;

class TPaintedIconEngine : public QIconEngine
{
public:
    TPaintedIconEngine(TDrawing Draw, QColor Normal, QColor Disabled)
        : FDraw(std::move(Draw)), FNormal(std::move(Normal)), FDisabled(std::move(Disabled))
    {
    }

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State) override
    {
        // The drawing is centred on the shorter side: a 24 by 16 rectangle gives Side 16, a shift
        // of 4 to the right and a scale of 1.
        const qreal Side = qMin(Rect.width(), Rect.height());
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->translate(Rect.x() + (Rect.width() - Side) / 2, Rect.y() + (Rect.height() - Side) / 2);
        Painter->scale(Side / 16, Side / 16);
        FDraw(*Painter, Mode == QIcon::Disabled ? FDisabled : FNormal);
        Painter->restore();
    }

    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        QPixmap Picture(Size);
        // A new pixmap's pixels are undefined, and the drawing covers only some of them.
        Picture.fill(Qt::transparent);
        QPainter Painter(&Picture);
        paint(&Painter, QRect(QPoint(0, 0), Size), Mode, State);
        return Picture;
    }

    QIconEngine* clone() const override { return new TPaintedIconEngine(FDraw, FNormal, FDisabled); }

private:
    TDrawing FDraw;
    QColor FNormal;
    QColor FDisabled;
};

QIcon Painted(const QPalette& Palette, TDrawing Draw)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TPaintedIconEngine(std::move(Draw), Palette.color(QPalette::Normal, QPalette::ButtonText),
                                        Palette.color(QPalette::Disabled, QPalette::ButtonText)));
}

} // namespace

QIcon RevealIcon(const QPalette& Palette)
{
    return Painted(Palette, [](QPainter& Painter, const QColor& Colour) {
        Painter.setPen(QPen(Colour, 1.4));
        QPainterPath Lid;
        Lid.moveTo(1.5, 8);
        Lid.quadTo(8, 1, 14.5, 8);
        Lid.quadTo(8, 15, 1.5, 8);
        Painter.drawPath(Lid);
        // Set only after the lid is drawn, so that the lid stays an outline and just the pupil is
        // filled.
        Painter.setBrush(Colour);
        Painter.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    });
}

QIcon SettingsIcon(const QPalette& Palette)
{
    return Painted(Palette, [](QPainter& Painter, const QColor& Colour) {
        // Eight teeth round a ring, the hub left open.
        constexpr int Teeth = 8;
        QPainterPath Gear;
        for (int Tooth = 0; Tooth < Teeth * 2; ++Tooth) {
            // Sixteen steps of 22.5 degrees, even ones on the outer radius, odd ones on the inner.
            // Each reaches 11.25 degrees to either side, so step 0 ends at the angle where step 1
            // begins, and the tooth's flank runs straight towards the centre.
            const qreal Angle = Tooth * M_PI / Teeth;
            const qreal Radius = Tooth % 2 == 0 ? 7.5 : 5.6;
            const qreal Half = M_PI / Teeth / 2;
            const QPointF From(8 + Radius * qCos(Angle - Half), 8 + Radius * qSin(Angle - Half));
            const QPointF To(8 + Radius * qCos(Angle + Half), 8 + Radius * qSin(Angle + Half));
            if (Tooth == 0)
                Gear.moveTo(From);
            else
                Gear.lineTo(From);
            Gear.lineTo(To);
        }
        Gear.closeSubpath();
        Gear.addEllipse(QPointF(8, 8), 2.4, 2.4);
        // The hub lies inside both outlines, an even count, so it stays empty.
        Gear.setFillRule(Qt::OddEvenFill);
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(Colour);
        Painter.drawPath(Gear);
    });
}
