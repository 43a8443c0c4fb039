/*
 * Shows one block's front in its own window, composed from pictures loaded once at construction.
 * ShowImg keeps a copy of the block and its front index, and paintEvent draws the composition
 * built from that copy.
 */
#include "TFormStatBlock.h"

#include "RackArt.h"
#include "equipment/BlockPictures.h"
#include "equipment/RackFile.h"

#include <QPainter>

TFormStatBlock::TFormStatBlock(QWidget *mainWindow) : QWidget(mainWindow, Qt::Window), main_(mainWindow)
{
    setObjectName(QStringLiteral("TFormStatBlock"));
    // Every picture-table entry is loaded once here and reused for each block shown.
    for (int i = 0; i < BlockPictures::kCount; ++i)
        bitmaps_[size_t(i)] = RackArt::picture(i);
}

void TFormStatBlock::ShowImg(const TBlock &block)
{
    block_.emplace(block);
    front_ = BlockPictures::frontPicture(block.kind);
    if (main_)
        move(main_->pos() + QPoint(150, 150));
    setWindowTitle(RackFile::blockKindName(block.kind));
    // A kind without a front picture keeps the window's previous size and paints nothing.
    if (front_ >= 0)
        setFixedSize(bitmaps_[size_t(front_)].size());
    show();
    raise();
    update();
}

QPixmap TFormStatBlock::composition() const
{
    if (front_ < 0 || !block_)
        return {};
    QPixmap out(bitmaps_[size_t(front_)].size());
    QPainter p(&out);
    // Draws with this window's loaded copies instead of reloading them from resources.
    RackArt::paintFront(p, *block_, [this](int i) { return bitmaps_[size_t(i)]; });
    return out;
}

void TFormStatBlock::paintEvent(QPaintEvent *)
{
    if (front_ < 0)
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, composition());
}
