/*
 * Draws the equipment tree's list entries and the rack grid's lamps, each on a transparent 16 x 16
 * pixmap from blank. treePicture switches on the list index, and indexes without a case return the
 * blank picture. lamp returns a null pixmap outside 0 to 2. The local drawBoard, which takes a
 * painter and two colours, draws a small icon and is separate from the public board front.
 */
#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace Artwork {

namespace {

QPixmap blank()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

// The edge colour outlines the card and fills its front strip; the three gold contacts sit at x
// 14, just past the card's right edge at 13.5.
void drawBoard(QPainter &p, const QColor &body, const QColor &edge)
{
    // A plug-in board seen from the side: the card, its front strip and two components.
    p.setPen(QPen(edge, 1));
    p.setBrush(body);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setBrush(edge);
    p.drawRect(QRectF(2.5, 1.5, 2, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 200, 60));
    p.drawRect(QRectF(6, 4, 5, 3));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(6, 9, 5, 3));
    p.setBrush(QColor(200, 170, 40));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(14, 3.5 + 4 * i, 1.5, 2));
}

} // namespace

QPixmap treePicture(int index)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 1: { // green check mark
        QPainterPath tick;
        tick.moveTo(2, 8.5);
        tick.lineTo(6.5, 13);
        tick.lineTo(14, 3);
        p.setPen(QPen(QColor(20, 150, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        break;
    }
    case 10: { // red no-entry sign
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 6.5, 10, 3));
        break;
    }
    case 11: drawBoard(p, QColor(60, 170, 70), QColor(20, 90, 30)); break;   // green board
    case 12: drawBoard(p, QColor(60, 60, 60), QColor(0, 0, 0)); break;       // black board
    case 13: { // grey circle
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.setBrush(QColor(175, 175, 175));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    }
    case 16: { // grey striped rectangle: a block
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(QRectF(0.5, 2.5, 15, 11));
        p.setPen(QPen(QColor(110, 110, 110), 1));
        // Four stripes, at x 3.5, 6.5, 9.5 and 12.5.
        for (int x = 3; x < 15; x += 3)
            p.drawLine(QPointF(x + 0.5, 4), QPointF(x + 0.5, 12));
        break;
    }
    default: break;
    }
    return pm;
}

QPixmap lamp(int index)
{
    // The gradient's centre is up and left of the lamp's middle, so the lit spot sits at the upper
    // left and the rim darkens.
    static const QColor kColours[3] = {QColor(220, 30, 30), QColor(245, 200, 20), QColor(30, 190, 50)};
    if (index < 0 || index > 2)
        return {};
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = kColours[index];
    QRadialGradient g(QPointF(6, 5.5), 9);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(0.45, c);
    g.setColorAt(1, c.darker(160));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pm;
}

} // namespace Artwork
