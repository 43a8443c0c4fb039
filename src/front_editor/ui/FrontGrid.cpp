/*
 * Shows the current block's front through BlockStripPainter and turns mouse, keys and drops into
 * signals; it changes no document itself. current_ is the selected slot and target_ the slot a
 * catalogue drag hovers over, both passed to paint as marks. refresh must follow any change to the
 * block so the fixed size and the current column fit the block again.
 */
#include "FrontGrid.h"

#include "BlockStripPainter.h"
#include "BoardDrag.h"
#include "front_editor/RackEditor.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

FrontGrid::FrontGrid(RackEditor &editor, PictureCache &pictures, QWidget *parent)
    : QWidget(parent), editor_(editor), pictures_(pictures)
{
    setObjectName(QStringLiteral("CasAdv"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    refresh();
}

QSize FrontGrid::sizeHint() const { return BlockStripPainter::size(editor_.block()); }

void FrontGrid::refresh()
{
    setFixedSize(sizeHint());
    // A shorter block pulls the current column back to its last slot.
    current_ = std::clamp(current_, 0, editor_.block().slotCount() - 1);
    update();
}

void FrontGrid::setCurrentColumn(int column)
{
    const int c = std::clamp(column, 0, editor_.block().slotCount() - 1);
    if (c == current_)
        return;
    current_ = c;
    update();
}

int FrontGrid::columnAt(const QPoint &pos) const
{
    const int c = BlockStripPainter::columnAt(pos.x());
    // BlockStripPainter::columnAt knows no slot count, so positions past the last slot are turned
    // into -1 here.
    return c >= 0 && c < editor_.block().slotCount() ? c : -1;
}

void FrontGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    BlockStripPainter::Marks marks;
    // While a drag hovers and the grid lacks focus, the outline is hidden so only the green target
    // shows.
    marks.currentColumn = hasFocus() || target_ < 0 ? current_ : -1;
    marks.targetColumn = target_;
    BlockStripPainter::paint(p, editor_.block(), pictures_, marks);
}

void FrontGrid::mousePressEvent(QMouseEvent *e)
{
    const int c = columnAt(e->position().toPoint());
    if (c >= 0)
        setCurrentColumn(c);
    // Focus is taken on any press so the keys that follow reach keyPressEvent.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(e);
}

void FrontGrid::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Space:
    case Qt::Key_Backspace:
        // Delete, Space and Backspace only ask; the window's slot decides what is removed.
        Q_EMIT removeRequested(current_);
        return;
    // Stepping past either end is held at the first or last slot by setCurrentColumn's clamp.
    case Qt::Key_Left: setCurrentColumn(current_ - 1); return;
    case Qt::Key_Right: setCurrentColumn(current_ + 1); return;
    case Qt::Key_Home: setCurrentColumn(0); return;
    case Qt::Key_End: setCurrentColumn(editor_.block().slotCount() - 1); return;
    default: QWidget::keyPressEvent(e);
    }
}

void FrontGrid::dragEnterEvent(QDragEnterEvent *e)
{
    // Only drags from this process's catalogue are accepted; others get no move or drop events.
    if (BoardDrag::catalogueIndex(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void FrontGrid::dragMoveEvent(QDragMoveEvent *e)
{
    if (!BoardDrag::catalogueIndex(e->mimeData())) {
        e->ignore();
        return;
    }
    // Outside the slots the target becomes -1 and the mark disappears, though the drag itself is
    // still accepted.
    const int c = columnAt(e->position().toPoint());
    if (c != target_) {
        target_ = c;
        update();
    }
    e->acceptProposedAction();
}

void FrontGrid::dragLeaveEvent(QDragLeaveEvent *)
{
    target_ = -1;
    update();
}

void FrontGrid::dropEvent(QDropEvent *e)
{
    // The target mark goes first, so it is cleared whether or not the drop is taken.
    target_ = -1;
    update();
    const std::optional<int> index = BoardDrag::catalogueIndex(e->mimeData());
    // Only the column counts, whatever row the board is dropped on.
    const int c = columnAt(e->position().toPoint());
    if (!index || c < 0) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // The dropped column becomes current before the signal, so the window's update sees it
    // selected.
    setCurrentColumn(c);
    Q_EMIT boardDropped(*index, c);
}
