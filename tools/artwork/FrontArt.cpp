/*
 * Builds the rack front editor's station pictures and its icon. editorPictures draws the board
 * catalogue with the public drawBoard, never faulty, under Front/tez/. It then draws the block
 * front parts with drawPanel under Front/, in the order of the two tables, returning paths
 * relative to the station directory. editorIcon draws a rack on a transparent square.
 */
#include "Artwork.h"

#include <QLinearGradient>
#include <QPainter>

namespace Artwork {

std::vector<EditorPicture> editorPictures()
{
    struct Board {
        const char *file;
        const char *name;
        QColor body;
        QSize size;
    };
    // The catalogue: full-height boards 250 pixels high, half-height ones 125; a board covers one
    // slot column per 18 pixels of width.
    const Board boards[] = {
        {"jq.jpg", "JQ", QColor(150, 170, 190), {20, 250}},     {"lbr.jpg", "LBR", QColor(70, 110, 180), {20, 250}},
        {"kuv.jpg", "KUV", QColor(205, 185, 140), {20, 250}},   {"lbr9.jpg", "LBR9", QColor(50, 80, 150), {20, 250}},
        {"jq11.jpg", "JQ11", QColor(165, 165, 150), {20, 250}}, {"hrte.jpg", "HRTE", QColor(90, 160, 100), {20, 125}},
        {"wyd3.jpg", "WYD3", QColor(215, 140, 60), {20, 125}},  {"zopt.jpg", "ZOPT", QColor(150, 110, 175), {20, 125}},
        {"hrt4.jpg", "HRT4", QColor(70, 160, 165), {36, 125}},
    };
    // The parts of the block fronts that the block types place.
    struct Part {
        const char *file;
        const char *name;
        QSize size;
    };
    const Part parts[] = {
        {"mtx32.jpg", "MTX32", {500, 250}}, {"mtx128.jpg", "MTX128", {500, 250}}, {"fwz.jpg", "FWZ", {500, 125}},
        {"drqm.jpg", "DRQM", {500, 125}},   {"hrt1.jpg", "HRT", {60, 125}},        {"drqm1.jpg", "DRQM/DRQC", {320, 125}},
        {"drqm2.jpg", "DRQC", {20, 125}},   {"sgn71.jpg", "SGN7", {200, 125}},     {"sgn72.jpg", "SGN7", {200, 125}},
        {"b1.jpg", "PNV1", {40, 250}},      {"b3.jpg", "PNV1", {40, 250}},         {"tqa.jpg", "TQA", {20, 250}},
    };
    std::vector<EditorPicture> out;
    for (const Board &b : boards)
        out.push_back({QStringLiteral("Front/tez/") + QLatin1String(b.file), drawBoard(QLatin1String(b.name), b.body, b.size, false)});
    for (const Part &p : parts)
        out.push_back({QStringLiteral("Front/") + QLatin1String(p.file), drawPanel(QLatin1String(p.name), p.size)});
    return out;
}

QPixmap editorIcon()
{
    QPixmap pm(128, 128);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A rack: a dark frame with three shelves of boards.
    p.setPen(QPen(QColor(40, 42, 46), 4));
    QLinearGradient g(0, 0, 128, 0);
    g.setColorAt(0, QColor(190, 194, 200));
    g.setColorAt(1, QColor(140, 144, 150));
    p.setBrush(g);
    // The 4-pixel pen draws the rack's dark frame around the gradient body.
    p.drawRoundedRect(QRectF(14, 6, 100, 116), 6, 6);
    const QColor boards[] = {QColor(70, 110, 180), QColor(150, 170, 190), QColor(90, 160, 100), QColor(215, 140, 60),
                             QColor(150, 110, 175), QColor(70, 160, 165)};
    for (int shelf = 0; shelf < 3; ++shelf) {
        const qreal top = 14 + shelf * 36;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 74, 80));
        p.drawRect(QRectF(22, top, 84, 30));
        for (int slot = 0; slot < 7; ++slot) {
            // Leaves empty slots where shelf plus slot is 3 modulo 4: slot 3 on shelf 0, slots 2
            // and 6 on shelf 1, and slots 1 and 5 on shelf 2.
            if ((shelf + slot) % 4 == 3)
                continue;
            // The colour index runs on across shelves, so each shelf's pattern starts one colour
            // further along; for example, shelf 1 slot 0 takes colour 1.
            p.setBrush(boards[(shelf * 7 + slot) % 6]);
            p.drawRect(QRectF(24 + slot * 12, top + 2, 10, 26));
            p.setBrush(QColor(40, 210, 60));
            p.drawEllipse(QPointF(29 + slot * 12, top + 7), 1.8, 1.8);
        }
    }
    return pm;
}

} // namespace Artwork
