/*
 * Shows the monitored subscribers' calls in a grid and owns the watch-list dialog that edits which
 * numbers are monitored. The grid is rewritten from SubscriberMonitoring::calls() on every
 * callsChanged signal. The list dialog refills itself from monitoredNumbers() each time it is
 * shown. "Удалить" and "Удалить всё" only take items out of the list box and collect their numbers
 * in pending_. "ОК" hands pending_ to RemoveShadows in one call, and "Отмена" drops pending_ and
 * restores the list. Both windows hold the same SubscriberMonitoring by reference, so it must
 * outlive them.
 */
#include "TfrmShadow.h"

#include "app/AppStrings.h"
#include "equipment/MonitoringStrings.h"
#include "equipment/SubscriberMonitoring.h"
#include "platform/ui/Named.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmShadow::TfrmShadow(SubscriberMonitoring &monitoring, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), monitoring_(monitoring)
{
    setObjectName(QStringLiteral("TfrmShadow"));
    setWindowTitle(S(monitoring::kCaption));
    auto *root = new QVBoxLayout(this);
    root->addWidget(named(new QLabel(QStringLiteral("Слежение за абонентами."), this), "Label1"));
    AdvSG1_ = named(new QTableWidget(1, 5, this), "AdvSG1");
    AdvSG1_->setHorizontalHeaderLabels({S(monitoring::kColTime), S(monitoring::kColA), QStringLiteral("LNA A"),
                                        S(monitoring::kColB), QStringLiteral("LNA B")});
    // Pixel widths of the five columns, in header order.
    const int widths[5] = {90, 90, 73, 89, 67};
    for (int c = 0; c < 5; ++c)
        AdvSG1_->setColumnWidth(c, widths[c]);
    AdvSG1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    AdvSG1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvSG1_->verticalHeader()->hide();
    // Row height follows the font, with 6 px of padding.
    AdvSG1_->verticalHeader()->setDefaultSectionSize(AdvSG1_->fontMetrics().height() + 6);
    root->addWidget(AdvSG1_, 1);
    auto *buttons = new QHBoxLayout;
    auto *btnList = named(new QPushButton(QStringLiteral("Список слежения"), this), "btnList");
    auto *btnClose = named(new QPushButton(QStringLiteral("Закрыть"), this), "btnClose");
    buttons->addWidget(btnList);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    // The list dialog is made once, parented to this window, and reused on every "Список
    // слежения".
    list_ = new TfrmShadowList(monitoring_, this);
    connect(btnList, &QPushButton::clicked, this, &TfrmShadow::btnListClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(&monitoring_, &SubscriberMonitoring::callsChanged, this, &TfrmShadow::refreshCalls);
    resize(460, 300);
    // Fills the grid once so it shows the current calls, plus the empty row, before the first
    // callsChanged.
    refreshCalls();
}

void TfrmShadow::refreshCalls()
{
    const QList<SubscriberMonitoring::Call> &calls = monitoring_.calls();
    // Example: 3 calls give 4 rows; rows 0–2 hold the calls and row 3 is blank. Rows beyond the
    // new count are dropped here.
    AdvSG1_->setRowCount(int(calls.size()) + 1);   // the last row stays empty for the next call
    // Reuses an existing item and creates one only for a cell that has none, so growing and
    // shrinking both work.
    auto put = [this](int row, int col, const QString &text) {
        QTableWidgetItem *item = AdvSG1_->item(row, col);
        if (!item)
            AdvSG1_->setItem(row, col, item = new QTableWidgetItem);
        item->setText(text);
    };
    for (int row = 0; row <= calls.size(); ++row) {
        // The extra last row is written from a default Call, so any text left there from an
        // earlier, longer list is overwritten with empty strings.
        const SubscriberMonitoring::Call c = row < calls.size() ? calls[row] : SubscriberMonitoring::Call{};
        put(row, 0, c.time);
        put(row, 1, c.numberA);
        put(row, 2, c.lineA);
        put(row, 3, c.numberB);
        put(row, 4, c.lineB);
    }
}

void TfrmShadow::btnListClick()
{
    // Showing, raising and activating brings a list that is already open back to the front.
    list_->show();
    list_->raise();
    list_->activateWindow();
}

TfrmShadowList::TfrmShadowList(SubscriberMonitoring &monitoring, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), monitoring_(monitoring)
{
    setObjectName(QStringLiteral("TfrmShadowList"));
    setWindowTitle(S(monitoring::kWatchCaption));
    auto *root = new QHBoxLayout(this);
    ListBox1_ = named(new QListWidget(this), "ListBox1");
    // Extended selection lets one "Удалить" take several numbers.
    ListBox1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    root->addWidget(ListBox1_, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = named(new QPushButton(text, this), name);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *btnClose = button("btnClose", QStringLiteral("Закрыть"));
    QPushButton *btnDelete = button("btnDelete", QStringLiteral("Удалить"));
    QPushButton *btnDeleteAll = button("btnDeleteAll", QStringLiteral("Удалить всё"));
    btnDeleteAll->setStyleSheet(QStringLiteral("QPushButton { color: red; background: white; font-weight: bold; }"));
    buttons->addStretch(1);
    QPushButton *btnOk = button("btnOk", QStringLiteral("ОК"));
    QPushButton *btnCancel = button("btnCancel", QStringLiteral("Отмена"));
    root->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmShadowList::btnDeleteClick);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TfrmShadowList::btnDeleteAllClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmShadowList::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmShadowList::btnCancelClick);
    resize(320, 260);
}

void TfrmShadowList::showEvent(QShowEvent *e)
{
    // Refilled before the base handler on every showing. pending_ is not touched here, so numbers
    // deleted before a close stay pending.
    fill();
    QDialog::showEvent(e);
}

void TfrmShadowList::fill()
{
    ListBox1_->clear();
    ListBox1_->addItems(monitoring_.monitoredNumbers());
}

void TfrmShadowList::addPending(const QString &number)
{
    // Duplicates are ignored, so "Удалить" followed by "Удалить всё" queues each number once.
    if (!pending_.contains(number))
        pending_.append(number);
}

void TfrmShadowList::btnDeleteClick()
{
    // Numbers removed before an earlier "Удалить" stay pending as well, until "ОК" or "Отмена".
    const QList<QListWidgetItem *> selected = ListBox1_->selectedItems();
    // `selected` is a copy taken before the loop, so deleting an item, which removes it from the
    // box, does not disturb the iteration.
    for (QListWidgetItem *item : selected) {
        addPending(item->text());
        delete item;
    }
}

void TfrmShadowList::btnDeleteAllClick()
{
    // The numbers are collected before clear(), because clear() deletes the items.
    for (int i = 0; i < ListBox1_->count(); ++i)
        addPending(ListBox1_->item(i)->text());
    ListBox1_->clear();
}

void TfrmShadowList::btnOkClick()
{
    // Takes the pending numbers and empties pending_ before the call, so they are forgotten
    // whatever RemoveShadows answers. With nothing pending, the monitoring is not called at all.
    const QStringList numbers = std::exchange(pending_, {});
    if (numbers.isEmpty())
        return;
    // The numbers RemoveShadows hands back are listed in the warning, joined by ", ".
    const QStringList skipped = monitoring_.RemoveShadows(numbers);
    if (!skipped.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, S(app::kWarning), S(monitoring::kSkipped).arg(skipped.join(QLatin1String(", "))),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("ShadowSkipped"));
        box.exec();
    }
}

void TfrmShadowList::btnCancelClick()
{
    // Forgets every pending deletion and refills the box from the monitoring, which brings the
    // deleted rows back.
    pending_.clear();
    fill();
}
