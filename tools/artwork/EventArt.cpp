/*
 * Draws the 16 x 16 event type pictures on a transparent pixmap, one case per type: 0 a key, 1
 * information and 2 warning. Any other value, negative ones included, gets the red error cross.
 */
#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Artwork {

QPixmap eventPicture(int type)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (type) {
    case 0: { // grey key
        p.setPen(QPen(QColor(90, 90, 90), 1.2));
        p.setBrush(QColor(170, 170, 170));
        p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
        p.setBrush(Qt::NoBrush);
        // The shaft runs right from the ring's edge, with two teeth hanging from it.
        p.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 7.5));
        p.drawLine(QPointF(12.5, 7.5), QPointF(12.5, 10.5));
        p.drawLine(QPointF(14.5, 7.5), QPointF(14.5, 10));
        break;
    }
    case 1: { // blue circle, white "i"
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 200));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(7, 3, 2.2, 2.2));
        // The dot and the stem of the i are both 2.2 wide at the same x.
        p.drawRect(QRectF(7, 6.5, 2.2, 6.5));
        break;
    }
    case 2: { // yellow triangle, "!"
        QPainterPath tri;
        tri.moveTo(8, 0.8);
        tri.lineTo(15.4, 15);
        tri.lineTo(0.6, 15);
        tri.closeSubpath();
        p.setPen(QPen(QColor(150, 110, 0), 1));
        p.setBrush(QColor(250, 205, 30));
        p.drawPath(tri);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(7.1, 5, 1.8, 5.5));
        p.drawRect(QRectF(7.1, 11.8, 1.8, 1.8));
        break;
    }
    default: { // red circle, white cross
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(205, 30, 30));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        // The cross's strokes run corner to corner of a 6-pixel square, with round ends.
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    }
    }
    return pm;
}

} // namespace Artwork
