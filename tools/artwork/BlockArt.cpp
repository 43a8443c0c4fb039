/*
 * Draws the block picture window's pictures. blockPicture sends board indexes to board, which
 * draws boardLook's name, colour and fault flag at the picture table's size, and sends other
 * indexes to front. front finds the kind showing that picture and draws its chassis, its slot
 * guides and a label plate in the widest free gap, or hands kinds without slots to drawPanel. The
 * helpers paint with the caller's painter and leave its pen and brush changed.
 */
#include "Artwork.h"

#include "equipment/BlockPictures.h"
#include "equipment/RackFile.h"
#include "equipment/TBlock.h"

#include <QLinearGradient>
#include <QPainter>

namespace Artwork {

namespace {

// Declared here because drawBoard, defined above the body of screw, draws with it.
void screw(QPainter &p, QPointF c, qreal r);

} // namespace

QPixmap drawBoard(const QString &name, const QColor &body, QSize size, bool faulty)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();

    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, body.lighter(130));
    g.setColorAt(0.5, body);
    g.setColorAt(1, body.darker(140));
    p.fillRect(QRectF(0, 0, w, h), g);
    p.setPen(QPen(body.darker(220), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));

    // Ejector handles at the top and the bottom, a screw in each.
    const qreal handle = h > 200 ? 18 : 11;
    // Boards over 200 pixels high get 18-pixel handles and others get 11, so 18 on a 250-high
    // board and 11 on a 125-high one.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(45, 45, 45));
    p.drawRect(QRectF(2, 2, w - 4, handle));
    p.drawRect(QRectF(2, h - 2 - handle, w - 4, handle));
    screw(p, QPointF(w / 2, 2 + handle / 2), 3);
    screw(p, QPointF(w / 2, h - 2 - handle / 2), 3);

    // The board's lamp: green in service, red when faulty.
    const QColor led = faulty ? QColor(230, 30, 30) : QColor(40, 210, 60);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(led);
    // The lamp centre is 12 pixels below the handle height, e.g. at y 30 on a tall board.
    p.drawEllipse(QPointF(w / 2, handle + 12), 3.5, 3.5);

    // The name, written upwards along the board.
    p.save();
    // After the turn, local x runs up the board. On a 250-high board with 18-pixel handles the
    // text spans -87 to 87, which keeps 38 pixels clear at each end for the handle and the lamp.
    p.translate(w / 2 + 4, h / 2);
    p.rotate(-90);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    // HSL lightness picks the text colour: JQ's body has lightness 170 and gets black text, while
    // LBR's has 125 and gets white.
    p.setPen(body.lightness() > 140 ? Qt::black : Qt::white);
    p.drawText(QRectF(-h / 2 + handle + 20, -12, h - 2 * handle - 40, 16), Qt::AlignCenter, name);
    p.restore();

    // Test sockets near the bottom.
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(230, 200, 80));
    for (int i = 0; i < 2; ++i)
        p.drawEllipse(QPointF(w / 2, h - handle - 14 - 9 * i), 2, 2);

    if (faulty) {
        p.setPen(QPen(QColor(220, 0, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1, 1, w - 2, h - 2));
    }
    return pm;
}

namespace {

using BP = BlockPictures::Picture;

struct BoardLook {
    const char *name;
    QColor body;
    bool faulty;
};

// Each faulty variant repeats its board's name and colour and only sets the flag; unmatched
// indexes get an empty name on grey.
BoardLook boardLook(int index)
{
    switch (index) {
    case BP::JQ: return {"JQ", QColor(150, 170, 190), false};
    case BP::JQFaulty: return {"JQ", QColor(150, 170, 190), true};
    case BP::LBR: return {"LBR", QColor(70, 110, 180), false};
    case BP::LBRFaulty: return {"LBR", QColor(70, 110, 180), true};
    case BP::KUV: return {"KUV", QColor(205, 185, 140), false};
    case BP::KUVFaulty: return {"KUV", QColor(205, 185, 140), true};
    case BP::HRTE: return {"HRTE", QColor(90, 160, 100), false};
    case BP::HRTEFaulty: return {"HRTE", QColor(90, 160, 100), true};
    case BP::WYD3: return {"WYD3", QColor(215, 140, 60), false};
    case BP::ZOPT: return {"ZOPT", QColor(150, 110, 175), false};
    case BP::HRT4: return {"HRT4", QColor(70, 160, 165), false};
    case BP::JQ11: return {"JQ11", QColor(165, 165, 150), false};
    case BP::LBR9: return {"LBR9", QColor(50, 80, 150), false};
    default: return {"", QColor(128, 128, 128), false};
    }
}

void screw(QPainter &p, QPointF c, qreal r)
{
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(c, r, r);
    p.drawLine(c - QPointF(r * 0.7, 0), c + QPointF(r * 0.7, 0));
}

QPixmap board(int index)
{
    const BlockPictures::Size sz = BlockPictures::size(index);
    const BoardLook look = boardLook(index);
    return drawBoard(QString::fromLatin1(look.name), look.body, QSize(sz.width, sz.height), look.faulty);
}

// The kind whose front a front picture shows.
quint8 kindOfFront(int index)
{
    // The first kind from 1 up to GMV640 whose front picture is index wins; the result is 0 when
    // none matches.
    for (quint8 kind = 1; kind <= BlockKind::GMV640; ++kind)
        if (BlockPictures::frontPicture(kind) == index)
            return kind;
    return 0;
}

// The ears are 12 pixels wide and 2 in from each side. The screws sit at the ears' centres, 8 from
// the sides and 12 from top and bottom.
void chassis(QPainter &p, qreal w, qreal h)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(200, 203, 207));
    g.setColorAt(1, QColor(160, 163, 168));
    p.fillRect(QRectF(0, 0, w, h), g);
    p.setPen(QPen(QColor(70, 70, 75), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    // Mounting ears with their screws.
    p.setPen(QPen(QColor(90, 90, 95), 1));
    p.setBrush(QColor(185, 188, 192));
    p.drawRect(QRectF(2, 2, 12, h - 4));
    p.drawRect(QRectF(w - 14, 2, 12, h - 4));
    for (qreal y : {12.0, h - 12})
        for (qreal x : {8.0, w - 8})
            screw(p, QPointF(x, y), 3.5);
}

void labelPlate(QPainter &p, const QRectF &r, const QString &text)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(245, 240, 220));
    p.drawRect(r);
    QFont f = p.font();
    f.setBold(true);
    // The largest size up to 14 pixels at which the name fits the plate.
    for (int px = int(qMin(r.height() - 4, 14.0)); px >= 7; --px) {
        f.setPixelSize(px);
        // Takes the first size whose text fits 2 pixels inside each side; an 18-high plate starts
        // at 14. If even 7 is too wide, 7 is kept.
        if (QFontMetricsF(f).horizontalAdvance(text) <= r.width() - 4)
            break;
    }
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text);
}

QPixmap front(int index)
{
    const BlockPictures::Size sz = BlockPictures::size(index);
    const quint8 kind = kindOfFront(index);
    const QString name = RackFile::blockKindName(kind);
    QPixmap pm(sz.width, sz.height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = sz.width, h = sz.height;
    chassis(p, w, h);

    // An empty slot list means the kind has no board slots, so it gets a panel instead.
    const std::vector<int> slotXs = BlockPictures::slotPositions(kind);
    if (!slotXs.empty()) {
        // Empty slots: dark guides where boards go; boards are drawn over them.
        const int boardH = BlockPictures::size(BP::JQ).height;
        const qreal slotH = qMin<qreal>(h - 2, boardH);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(95, 98, 102));
        const qreal slotW = BlockPictures::size(BP::JQ).width - 1;
        for (int x : slotXs)
            p.drawRect(QRectF(x + 0.5, 1.5, slotW - 1, slotH - 2));
        // The label in the widest space the boards leave free between the mounting ears; a front
        // filled with boards has none.
        qreal gapLeft = 14, gapWidth = 0, from = 14;
        // from is the right end of the boards so far, starting at the left ear's inner edge. With
        // 20-wide boards on a 500-wide front and slots at 100 and 120, the gap 14 to 100 is 86 and
        // from ends at 140, so the space after the loop, 346, wins.
        for (int x : slotXs) {
            if (x - from > gapWidth) {
                gapLeft = from;
                gapWidth = x - from;
            }
            from = qMax<qreal>(from, x + BlockPictures::size(BP::JQ).width);
        }
        if (w - 14 - from > gapWidth) {
            gapLeft = from;
            gapWidth = w - 14 - from;
        }
        // Gaps under 36 get no plate; the 346 gap gets a 70-wide plate centred at x 278.
        if (gapWidth >= 36) {
            const qreal plate = qMin<qreal>(gapWidth - 6, 70);
            labelPlate(p, QRectF(gapLeft + (gapWidth - plate) / 2, h / 2 - 9, plate, 18), name);
        }
        return pm;
    }

    // Fronts without boards of their own: a control panel.
    p.end();
    return drawPanel(name, QSize(sz.width, sz.height));
}

} // namespace

// Panels under 130 pixels wide are strips; wider ones get the chassis, plate, display, lamps,
// connectors and vents.
QPixmap drawPanel(const QString &name, QSize size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    if (w < 130) {
        // A narrow part of a front: a grey strip with screws, lamps and its name written upwards.
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(0, QColor(205, 208, 212));
        g.setColorAt(1, QColor(160, 163, 168));
        p.fillRect(QRectF(0, 0, w, h), g);
        p.setPen(QPen(QColor(70, 70, 75), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
        screw(p, QPointF(w / 2, 8), 3);
        screw(p, QPointF(w / 2, h - 8), 3);
        const QColor leds[] = {QColor(40, 210, 60), QColor(245, 200, 20)};
        for (int i = 0; i < 2; ++i) {
            p.setPen(QPen(QColor(20, 20, 20), 1));
            p.setBrush(leds[i]);
            p.drawEllipse(QPointF(w / 2, 22 + 10 * i), 3, 3);
        }
        // The font shrinks below 11 on strips under 17 wide, e.g. to 8 at width 14.
        if (w >= 14) {
            p.save();
            p.translate(w / 2 + 4, h / 2 + 10);
            p.rotate(-90);
            QFont f = p.font();
            f.setPixelSize(qMin(11, int(w) - 6));
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(30, 30, 30));
            // The turned band covers y 40 to h-20, below the lamps, which end at y 35.
            p.drawText(QRectF(-h / 2 + 30, -12, h - 60, 16), Qt::AlignCenter, name);
            p.restore();
        }
        return pm;
    }
    chassis(p, w, h);
    labelPlate(p, QRectF(22, 8, 90, 20), name);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(25, 45, 35));
    p.drawRect(QRectF(22, 36, qMin(160.0, w / 3), qMin(40.0, h / 3)));
    const QColor leds[] = {QColor(40, 210, 60), QColor(40, 210, 60), QColor(245, 200, 20), QColor(80, 80, 80)};
    for (int i = 0; i < 8; ++i) {
        p.setBrush(leds[i % 4]);
        p.drawEllipse(QPointF(w / 2 + 14 * i, 18), 4, 4);
    }
    // Rows of connectors.
    const int rows = h > 150 ? 4 : 1;
    for (int r = 0; r < rows; ++r) {
        const qreal y = h - 30 - r * 45;
        for (qreal x = w / 2 - 40; x + 36 < w - 20; x += 48) {
            p.setBrush(QColor(50, 50, 55));
            p.drawRoundedRect(QRectF(x, y, 36, 16), 3, 3);
            p.setBrush(QColor(180, 170, 110));
            for (int pin = 0; pin < 5; ++pin)
                p.drawEllipse(QPointF(x + 6 + pin * 6, y + 8), 1.5, 1.5);
        }
    }
    // Ventilation slots.
    p.setPen(QPen(QColor(110, 110, 115), 2));
    // The h > 150 test ends the loop at once on short panels; a 250-high one gets fourteen lines,
    // from y 90 to 194.
    for (qreal y = h > 150 ? 90 : 40; y < h - 50 && h > 150; y += 8)
        p.drawLine(QPointF(22, y), QPointF(w / 2 - 60, y));
    return pm;
}

QPixmap blockPicture(int index)
{
    // Indexes outside 0 to kCount-1 get a null pixmap.
    if (index < 0 || index >= BlockPictures::kCount)
        return {};
    return BlockPictures::isBoard(index) ? board(index) : front(index);
}

} // namespace Artwork
