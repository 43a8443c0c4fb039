/*
 * Shows the board catalogue as a row of columns, each a board's picture over its name written
 * upwards, and lets the operator drag a board out. Column widths come from each entry's picture
 * width, so columnAt, columnLeft and sizeHint all sum widths from the left. With no button down
 * the pointer moves the current column; a left press records a column and position, and a move
 * past the drag distance hands BoardDrag's payload to the drag executor, which tests may replace.
 */
#include "CatalogueGrid.h"

#include "BoardDrag.h"
#include "PictureCache.h"
#include "front_editor/BoardCatalogue.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

CatalogueGrid::CatalogueGrid(const BoardCatalogue &catalogue, PictureCache &pictures, QWidget *parent)
    : QWidget(parent), catalogue_(catalogue), pictures_(pictures)
{
    setObjectName(QStringLiteral("SelectorAdv"));
    setMouseTracking(true);
    // The default executor runs a real QDrag carrying the board's picture; exec blocks until the
    // drop or cancel.
    drag_ = [this](QMimeData *data, int index) {
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const QPixmap picture = pictures_.picture(catalogue_.entry(index).picFullFileName);
        if (!picture.isNull()) {
            drag->setPixmap(picture);
            // The hot spot sits at most 10 pixels in and 20 down, nearer the corner for small
            // pictures, so the pointer holds the board near its top-left.
            drag->setHotSpot(QPoint(std::min(10, picture.width() / 2), std::min(20, picture.height() / 2)));
        }
        drag->exec(Qt::CopyAction);
    };
    // Sizing happens here already, so the scroll area sees the full width from the start.
    refresh();
}

// Two pixels of margin on each side of the picture.
int CatalogueGrid::columnWidth(int column) const { return catalogue_.entry(column).picWidth + 4; }

int CatalogueGrid::pictureRowHeight() const
{
    int h = 125;
    for (const auto &e : catalogue_.entries())
        h = std::max(h, e.picHeight);
    // The row is as tall as the tallest picture but kept between 125 and 250: heights 100 and 180
    // give 180, all under 125 give 125, any over 250 gives 250.
    return std::min(h, 250);
}

QSize CatalogueGrid::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < catalogue_.size(); ++i)
        w += columnWidth(i);
    // The extra pixel holds the last column's right line.
    return {w + 1, pictureRowHeight() + kNameRowHeight + 1};
}

void CatalogueGrid::refresh()
{
    setFixedSize(sizeHint());
    // A selection beyond a shrunk catalogue is dropped rather than left pointing at no entry.
    if (current_ >= catalogue_.size())
        current_ = -1;
    update();
}

int CatalogueGrid::columnLeft(int column) const
{
    int x = 0;
    // A column past the end yields the total width, the right edge of the last column.
    for (int i = 0; i < column && i < catalogue_.size(); ++i)
        x += columnWidth(i);
    return x;
}

int CatalogueGrid::columnAt(int x) const
{
    if (x < 0)
        return -1;
    int left = 0;
    for (int i = 0; i < catalogue_.size(); ++i) {
        left += columnWidth(i);
        // With widths 54 and 84, x = 60 lies past 54 but before 138 and gives column 1; x beyond
        // the total gives -1.
        if (x < left)
            return i;
    }
    return -1;
}

void CatalogueGrid::setCurrentColumn(int column)
{
    // An unchanged column sends no signal, so moving within one column does not repeat
    // currentColumnChanged.
    if (column == current_)
        return;
    current_ = column;
    update();
    Q_EMIT currentColumnChanged(column);
}

void CatalogueGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int rowHeight = pictureRowHeight();
    p.fillRect(rect(), Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    p.setFont(f);
    int x = 0;
    for (int i = 0; i < catalogue_.size(); ++i) {
        const TEZ &e = catalogue_.entry(i);
        const int w = columnWidth(i);
        if (i == current_)
            p.fillRect(QRect(x, 0, w, rowHeight + kNameRowHeight), palette().color(QPalette::Highlight));
        const QPixmap picture = pictures_.picture(e.picFullFileName);
        // Only the height is scaled, capped at the row height, and the picture sits 2 pixels in
        // from the column's left edge.
        if (!picture.isNull())
            p.drawPixmap(x + 2, 0, picture.scaled(picture.width(), std::min(picture.height(), rowHeight)));
        p.save();
        // Origin at the bottom-left of the name cell, turned a quarter left, so the name runs
        // upwards within the column.
        p.translate(x, rowHeight + kNameRowHeight);
        p.rotate(-90);
        p.setPen(i == current_ ? palette().color(QPalette::HighlightedText) : QColor(Qt::black));
        p.drawText(QRect(2, 0, kNameRowHeight - 4, w), Qt::AlignLeft | Qt::AlignVCenter, e.name + QStringLiteral("  "));
        p.restore();
        x += w;
        p.setPen(QColor(200, 200, 200));
        p.drawLine(x, 0, x, rowHeight + kNameRowHeight);
    }
    p.setPen(QColor(200, 200, 200));
    p.drawLine(0, rowHeight, x, rowHeight);
}

void CatalogueGrid::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        // A press outside every column gives -1, which clears the selection and starts no drag.
        pressed_ = columnAt(e->position().toPoint().x());
        press_pos_ = e->position().toPoint();
        setCurrentColumn(pressed_);
    }
    QWidget::mousePressEvent(e);
}

void CatalogueGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // Without the left button held, a move only tracks the selection under the pointer.
    if (!(e->buttons() & Qt::LeftButton)) {
        setCurrentColumn(columnAt(pos.x()));
        return;
    }
    if (pressed_ < 0 || (pos - press_pos_).manhattanLength() < QApplication::startDragDistance())
        return;
    const int index = pressed_;
    // pressed_ is cleared before the drag runs, so one press starts at most one drag.
    pressed_ = -1;
    drag_(BoardDrag::mimeData(index), index);
}

void CatalogueGrid::mouseReleaseEvent(QMouseEvent *e)
{
    // Releasing before the drag distance is reached ends the press without a drag.
    pressed_ = -1;
    QWidget::mouseReleaseEvent(e);
}
