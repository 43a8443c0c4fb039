/*
 * Draws the 16×16 terminal pictures with QPainter on transparent pixmaps and caches each one in a
 * function-local static array the first time it is asked for, so later calls reuse the stored icon
 * or pixmap. Indices outside the valid ranges are clamped, not rejected.
 */
#include "TerminalIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace TerminalIcons {

namespace {

QPixmap termStatusPicture(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor colours[] = {QColor(0x9A, 0x9A, 0x9A), QColor(0xE0, 0xA0, 0x00), QColor(0x10, 0xA0, 0x10),
                                     QColor(0x20, 0x60, 0xD0)};
    // Out-of-range indices draw the nearest end picture: -1 draws picture 0, and 9 draws picture
    // 3.
    const QColor c = colours[qBound(0, index, 3)];
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.setPen(QPen(Qt::white, 1.6));
    // Index 1 gets two vertical bars, indices 2 and 3 a filled triangle, and index 0 only the
    // plain circle.
    if (index == 2 || index == 3) {
        QPainterPath tri;
        tri.moveTo(6.5, 5);
        tri.lineTo(11, 8);
        tri.lineTo(6.5, 11);
        tri.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(tri);
    } else if (index == 1) {
        p.drawLine(QPointF(6, 5.5), QPointF(6, 10.5));
        p.drawLine(QPointF(10, 5.5), QPointF(10, 10.5));
    }
    return pm;
}

QPixmap termLinePicture(int icon)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    struct Look {
        QColor colour;
        const char *text;
    };
    static const Look looks[] = {{QColor(0x10, 0x80, 0x10), ">"}, {QColor(0xD0, 0x20, 0x20), "!"},
                                 {QColor(0x00, 0xAA, 0x00), "S"}, {QColor(0xFF, 0x55, 0x55), "*"},
                                 {QColor(0xC0, 0x60, 0x00), "?"}, {QColor(0xAA, 0x00, 0xAA), "i"}};
    // Line icon n uses entry n - 1, matching the Icon enum order from IconPrompt (1) to IconNotice
    // (6).
    const Look &l = looks[qBound(1, icon, 6) - 1];
    p.setPen(l.colour.darker(140));
    p.setBrush(l.colour);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QLatin1String(l.text));
    return pm;
}

} // namespace

QIcon status(int index)
{
    static std::array<QIcon, 4> icons;
    const int i = qBound(0, index, 3);
    // The cache entry is built on first use; a null QIcon marks an entry not yet drawn.
    if (icons[size_t(i)].isNull())
        icons[size_t(i)] = QIcon(termStatusPicture(i));
    return icons[size_t(i)];
}

const QPixmap &line(int icon)
{
    static std::array<QPixmap, 7> pictures;
    const int i = qBound(0, icon, 6);
    // Index 0 is never drawn and returns a null pixmap, which is why the delegate skips icon 0.
    if (i > 0 && pictures[size_t(i)].isNull())
        pictures[size_t(i)] = termLinePicture(i);
    return pictures[size_t(i)];
}

} // namespace TerminalIcons
