#pragma once

#include <QWidget>

class PictureCache;
class RackEditor;

// The front grid `CasAdv`: the current block's front, a column per slot (BlockStripPainter). It
// takes boards dragged from the catalogue (and only from there) and removes the board of the
// current column on Delete, Space or Backspace; the commands themselves are the editor's.
class FrontGrid : public QWidget {
    Q_OBJECT
public:
    FrontGrid(RackEditor &editor, PictureCache &pictures, QWidget *parent = nullptr);

    int currentColumn() const { return current_; }
    void setCurrentColumn(int column);
    // Follows the current block (its width and height); keeps the current column within it.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A catalogue board was dropped with its first column at column.
    void boardDropped(int catalogueIndex, int column);
    // Delete, Space or Backspace on the current column.
    void removeRequested(int column);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    int columnAt(const QPoint &pos) const;

    RackEditor &editor_;
    PictureCache &pictures_;
    int current_ = 0;
    int target_ = -1;
};
