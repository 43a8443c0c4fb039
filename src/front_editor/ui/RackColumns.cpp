/*
 * Draws the rack selector: a column per rack with its name written upwards over a tool button.
 * setRacks keeps one button per name, creating or deleting buttons at the end, and both a button
 * click and a press on the name area emit rackClicked with the rack's index. Positions use a
 * 2-pixel border, so column i starts at x = 2 + 22 × i.
 */
#include "RackColumns.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

RackColumns::RackColumns(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("advcg")); }

// At least one column is reserved even with no racks: three racks give 70 × 94, none give 26 × 94.
QSize RackColumns::sizeHint() const { return {std::max(1, count()) * kColumnWidth + 4, kNameHeight + kButtonHeight + 4}; }

void RackColumns::setRacks(const QStringList &names, int current)
{
    names_ = names;
    current_ = current;
    // Surplus buttons are deleted from the end, so the remaining ones keep their index and their
    // click connection.
    while (buttons_.size() > size_t(names.size())) {
        delete buttons_.back();
        buttons_.pop_back();
    }
    while (buttons_.size() < size_t(names.size())) {
        // The index is fixed at creation and captured by the click handler; buttons are only added
        // or removed at the end, so it stays right.
        const int rack = int(buttons_.size());
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("advcgButton%1").arg(rack));
        b->setAutoRaise(false);
        // The button sits one pixel inside its column, below the name area, leaving the column's
        // dividing line visible.
        b->setGeometry(2 + rack * kColumnWidth + 1, 2 + kNameHeight, kColumnWidth - 2, kButtonHeight);
        connect(b, &QToolButton::clicked, this, [this, rack] { Q_EMIT rackClicked(rack); });
        b->show();
        buttons_.push_back(b);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setToolTip(names_[qsizetype(i)]);
        // The current rack's button is shown held down and the others released.
        buttons_[i]->setDown(int(i) == current_);
    }
    setFixedSize(sizeHint());
    update();
}

void RackColumns::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    for (int i = 0; i < count(); ++i) {
        const QRect column(2 + i * kColumnWidth, 2, kColumnWidth, kNameHeight);
        const bool current = i == current_;
        if (current)
            p.fillRect(column, palette().color(QPalette::Highlight));
        p.setPen(palette().color(QPalette::Mid));
        // The divider runs on through the button row to the column's full height.
        p.drawLine(column.topRight(), column.bottomRight() + QPoint(0, kButtonHeight));
        p.save();
        // Origin at the bottom-left of the name cell, turned a quarter left so the text runs
        // upwards within the 22-pixel column.
        p.translate(column.left(), column.bottom() + 1);
        p.rotate(-90);
        p.setPen(palette().color(current ? QPalette::HighlightedText : QPalette::Text));
        // The name followed by two spaces, upwards from the bottom.
        p.drawText(QRect(2, 0, kNameHeight - 4, kColumnWidth), Qt::AlignLeft | Qt::AlignVCenter, names_[i] + QStringLiteral("  "));
        p.restore();
    }
}

void RackColumns::mousePressEvent(QMouseEvent *e)
{
    const int x = int(e->position().x()) - 2;
    const int rack = x >= 0 ? x / kColumnWidth : -1;
    // Only presses in the name area emit here; presses on the buttons go to the buttons
    // themselves.
    if (rack >= 0 && rack < count() && e->position().y() < 2 + kNameHeight)
        Q_EMIT rackClicked(rack);
    QWidget::mousePressEvent(e);
}
