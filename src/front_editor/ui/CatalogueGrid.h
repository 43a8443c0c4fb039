#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

class BoardCatalogue;
class PictureCache;
class QMimeData;

// The catalogue grid `SelectorAdv`: a column per catalogue board, its picture above (the column is
// the picture's width + 4 pixels wide) and its name written upwards below. Moving the mouse over
// it selects the column under the pointer; dragging starts from the column pressed.
class CatalogueGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameRowHeight = 55;

    CatalogueGrid(const BoardCatalogue &catalogue, PictureCache &pictures, QWidget *parent = nullptr);

    // Takes the catalogue's entries anew.
    void refresh();
    int currentColumn() const { return current_; }
    // The column at x, or -1.
    int columnAt(int x) const;
    // The x of a column's left edge.
    int columnLeft(int column) const;
    int pictureRowHeight() const;

    // Runs the drag of a board (tests replace it to deliver the drop themselves).
    using DragExecutor = std::function<void(QMimeData *data, int catalogueIndex)>;
    void setDragExecutor(DragExecutor executor) { drag_ = std::move(executor); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void currentColumnChanged(int column);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void setCurrentColumn(int column);
    int columnWidth(int column) const;

    const BoardCatalogue &catalogue_;
    PictureCache &pictures_;
    int current_ = -1;
    int pressed_ = -1;
    QPoint press_pos_;
    DragExecutor drag_;
};
