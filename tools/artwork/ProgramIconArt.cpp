#include "Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Artwork {

namespace {

// Both icons are drawn on a 256-unit square and scaled to the size asked for.
constexpr qreal kUnits = 256;

void drawTile(QPainter &p, const QColor &top, const QColor &bottom)
{
    QLinearGradient fill(0, 8, 0, 248);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(140), 4));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(10, 10, 236, 236), 44, 44);
}

// A rack front: the frame, three shelves of boards and a lamp per shelf. filledShelves shelves
// have all their boards; the others are empty slots (the front still being composed).
void drawRack(QPainter &p, const QRectF &frame, const QColor lamps[3], int filledShelves)
{
    p.setPen(QPen(QColor(40, 44, 48), 5));
    p.setBrush(QColor(214, 218, 222));
    p.drawRoundedRect(frame, 8, 8);
    const qreal margin = 14;
    const qreal shelfHeight = (frame.height() - 2 * margin) / 3;
    for (int shelf = 0; shelf < 3; ++shelf) {
        const QRectF row(frame.left() + margin, frame.top() + margin + shelf * shelfHeight,
                         frame.width() - 2 * margin, shelfHeight - 8);
        p.setPen(QPen(QColor(90, 96, 102), 2.5));
        p.setBrush(QColor(168, 174, 180));
        p.drawRect(row);
        // The boards: upright cards with a darker front strip, right of the shelf's lamp.
        const int boards = 6;
        const qreal slot = (row.width() - 34) / boards;
        for (int b = 0; b < boards; ++b) {
            const QRectF card(row.left() + 30 + b * slot, row.top() + 6, slot - 5, row.height() - 12);
            if (shelf < filledShelves) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(52, 120, 76));
                p.drawRect(card);
                p.setBrush(QColor(30, 70, 44));
                p.drawRect(QRectF(card.left(), card.top(), card.width(), 7));
            } else {
                p.setPen(QPen(QColor(120, 126, 132), 2, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(card);
            }
        }
        // The shelf's state lamp at the left.
        p.setPen(QPen(lamps[shelf].darker(160), 2));
        p.setBrush(lamps[shelf]);
        p.drawEllipse(QPointF(row.left() + 15, row.center().y()), 8, 8);
    }
}

// A telephone handset lying across the corner: two cups joined by a curved grip.
void drawHandset(QPainter &p, const QPointF &centre, qreal scale)
{
    p.save();
    p.translate(centre);
    p.rotate(-35);
    p.scale(scale, scale);
    QPainterPath grip;
    grip.moveTo(-48, 4);
    grip.cubicTo(-30, -22, 30, -22, 48, 4);
    p.setPen(QPen(QColor(250, 250, 250), 24, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(grip);
    p.setPen(QPen(QColor(30, 30, 30, 60), 2));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(QRectF(-74, -4, 44, 32), 14, 14);
    p.drawRoundedRect(QRectF(30, -4, 44, 32), 14, 14);
    p.restore();
}

void drawPencil(QPainter &p, const QPointF &tip, qreal length)
{
    p.save();
    p.translate(tip);
    p.rotate(-45);
    const qreal w = 26;
    // The point.
    QPainterPath point;
    point.moveTo(0, 0);
    point.lineTo(28, -w / 2);
    point.lineTo(28, w / 2);
    point.closeSubpath();
    p.setPen(QPen(QColor(60, 40, 20), 2));
    p.setBrush(QColor(238, 204, 150));
    p.drawPath(point);
    p.setBrush(QColor(50, 50, 50));
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(9, -w / 6), QPointF(9, w / 6)}));
    // The body and the eraser.
    p.setBrush(QColor(246, 190, 40));
    p.drawRect(QRectF(28, -w / 2, length - 56, w));
    p.setPen(QPen(QColor(200, 140, 20), 2));
    p.drawLine(QPointF(28, 0), QPointF(length - 28, 0));
    p.setPen(QPen(QColor(60, 40, 20), 2));
    p.setBrush(QColor(170, 170, 176));
    p.drawRect(QRectF(length - 28, -w / 2, 10, w));
    p.setBrush(QColor(226, 110, 120));
    p.drawRoundedRect(QRectF(length - 18, -w / 2, 18, w), 5, 5);
    p.restore();
}

void drawZelvar(QPainter &p)
{
    drawTile(p, QColor(30, 128, 146), QColor(12, 62, 78));
    const QColor lamps[3] = {QColor(70, 210, 90), QColor(70, 210, 90), QColor(232, 60, 50)};
    drawRack(p, QRectF(34, 34, 160, 170), lamps, 3);
    // The workstation's link to the exchange: a handset on a round badge.
    p.setPen(QPen(QColor(8, 40, 52), 4));
    p.setBrush(QColor(236, 132, 36));
    p.drawEllipse(QPointF(186, 188), 50, 50);
    drawHandset(p, QPointF(186, 192), 0.62);
}

void drawPanoral(QPainter &p)
{
    drawTile(p, QColor(40, 82, 150), QColor(18, 38, 84));
    // Drafting grid behind the front.
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    for (int x = 34; x < 240; x += 24) {
        p.drawLine(QPointF(x, 16), QPointF(x, 240));
        p.drawLine(QPointF(16, x), QPointF(240, x));
    }
    const QColor lamps[3] = {QColor(70, 210, 90), QColor(240, 200, 40), QColor(150, 150, 150)};
    drawRack(p, QRectF(30, 30, 170, 180), lamps, 2);
    drawPencil(p, QPointF(138, 170), 132);
}

} // namespace

QImage programIcon(Program program, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kUnits, size / kUnits);
    if (program == Program::Zelvar)
        drawZelvar(p);
    else
        drawPanoral(p);
    return image;
}

} // namespace Artwork
