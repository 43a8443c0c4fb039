#pragma once

#include "equipment/TBlock.h"

#include <QPixmap>
#include <QWidget>
#include <array>
#include <optional>

// The block picture window: a front picture of one block composed from the pictures of its kind's
// front and of the boards in its slots (a faulty board with its faulty picture). It keeps the
// block as it was when shown; state changes do not refresh it. Created at start, lives for the run.
class TFormStatBlock : public QWidget {
    Q_OBJECT
public:
    explicit TFormStatBlock(QWidget *mainWindow);

    // Shows the block: 150 pixels right of and below the main window's top-left corner, the block
    // kind's name as caption, sized to its front picture.
    void ShowImg(const TBlock &block);

    // The composed picture (null before a block with a front picture has been shown).
    QPixmap composition() const;
    int frontPicture() const { return front_; }
    const QPixmap &bitmap(int index) const { return bitmaps_[size_t(index)]; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QWidget *main_;
    std::array<QPixmap, 23> bitmaps_;
    std::optional<TBlock> block_;
    int front_ = -1;
};
