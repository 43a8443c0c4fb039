/*
 * One terminal page bound to a module index and a side. A list view over a TerminalLineModel shows
 * the lines the hub receives that TerminalLine::shownOnPage accepts for this page's machine. An
 * editable combo sends typed commands through the hub. Received lines queue in pending_ and a
 * single-shot timer flushes them to the model. rebuildView replaces the whole model from the hub's
 * log; it runs at construction, on a filter toggle, and when the model grows past twice the hub's
 * line limit. Keys in the command edit go through eventFilter, and a find bar searches the shown
 * lines.
 */
#include "TfrmTerminal.h"

#include "TerminalLineDelegate.h"
#include "TerminalLineModel.h"
#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "platform/StringRegistry.h"
#include "platform/ui/Named.h"
#include "terminal/CommandHistory.h"
#include "terminal/TerminalHub.h"
#include "terminal/TerminalLine.h"
#include "terminal/TerminalLog.h"
#include "terminal/TerminalStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Lines received within this time are shown together: a flood of lines costs a few view updates a
// second, not one per line.
constexpr int termBatchMs = 40;
} // namespace

TfrmTerminal::TfrmTerminal(TerminalHub &hub, AccessRights &rights, int moduleIndex, bool reserve, int tag, QWidget *parent)
    : QWidget(parent), hub_(hub), rights_(rights), module_(moduleIndex), reserve_(reserve), tag_(tag)
{
    setObjectName(QStringLiteral("TfrmTerminal"));
    // Closing the page hides it without deleting it, so the same page and its lines can be shown
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(660, 450);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    AfTerminal_ = named(new QListView(this), "AfTerminal");
    model_ = new TerminalLineModel(this);
    AfTerminal_->setModel(model_);
    AfTerminal_->setItemDelegate(new TerminalLineDelegate(AfTerminal_));
    // Uniform sizes let the view skip measuring each row, which keeps long line lists cheap to
    // scroll.
    AfTerminal_->setUniformItemSizes(true);
    AfTerminal_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AfTerminal_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AfTerminal_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AfTerminal_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(10);
    AfTerminal_->setFont(mono);
    layout->addWidget(AfTerminal_, 1);

    findBar_ = new QWidget(this);
    auto *findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(0, 0, 0, 0);
    edtFind_ = named(new QLineEdit(findBar_), "edtFind");
    edtFind_->setPlaceholderText(QStringLiteral("Найти"));
    auto *prev = named(new QToolButton(findBar_), "btnFindPrev");
    prev->setText(QStringLiteral("▲"));
    prev->setToolTip(QStringLiteral("Предыдущее (Shift+F3)"));
    auto *next = named(new QToolButton(findBar_), "btnFindNext");
    next->setText(QStringLiteral("▼"));
    next->setToolTip(QStringLiteral("Следующее (F3)"));
    auto *close = named(new QToolButton(findBar_), "btnFindClose");
    close->setText(QStringLiteral("✕"));
    findLayout->addWidget(edtFind_, 1);
    findLayout->addWidget(prev);
    findLayout->addWidget(next);
    findLayout->addWidget(close);
    findBar_->hide();
    layout->addWidget(findBar_);
    connect(edtFind_, &QLineEdit::returnPressed, this, [this] { findNext(false); });
    connect(next, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(prev, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(close, &QToolButton::clicked, this, [this] {
        findBar_->hide();
        cbxCommand_->setFocus();
    });

    auto *bottom = new QHBoxLayout;
    cbxCommand_ = named(new QComboBox(this), "cbxCommand");
    cbxCommand_->setEditable(true);
    cbxCommand_->setInsertPolicy(QComboBox::NoInsert);
    cbxCommand_->setMaxVisibleItems(20);
    // Filtering the combo's own line edit lets eventFilter see each key before the edit inserts
    // it.
    cbxCommand_->lineEdit()->installEventFilter(this);
    cbAll_ = named(new QCheckBox(QStringLiteral("Фильтр"), this), "cbAll");
    btnSend_ = named(new QPushButton(QStringLiteral("Отправить"), this), "btnSend");
    btnSend_->setFixedWidth(85);
    bottom->addWidget(cbxCommand_, 1);
    bottom->addWidget(cbAll_);
    bottom->addSpacing(10);
    bottom->addWidget(btnSend_);
    layout->addLayout(bottom);
    lblNote_ = named(new QLabel(this), "lblNote");
    lblNote_->hide();
    layout->addWidget(lblNote_);

    PopupMenu1_ = named(new QMenu(this), "PopupMenu1");
    QAction *builtin = PopupMenu1_->addAction(QStringLiteral("Встроить"));
    builtin->setObjectName(QStringLiteral("Builtin1"));
    QAction *cascade = PopupMenu1_->addAction(QStringLiteral("Каскадом"));
    cascade->setObjectName(QStringLiteral("N2"));
    QAction *tile = PopupMenu1_->addAction(QStringLiteral("Черепицей"));
    tile->setObjectName(QStringLiteral("N1"));
    // The page only announces the request with itself; the layout change is done by whoever
    // listens to arrangeRequested.
    connect(builtin, &QAction::triggered, this, [this] { Q_EMIT arrangeRequested(this, Arrange::Builtin); });
    connect(cascade, &QAction::triggered, this, [this] { Q_EMIT arrangeRequested(this, Arrange::Cascade); });
    connect(tile, &QAction::triggered, this, [this] { Q_EMIT arrangeRequested(this, Arrange::Tile); });
    AfTerminal_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AfTerminal_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1_->popup(AfTerminal_->viewport()->mapToGlobal(pos)); });

    // Copy is bound only while the list has focus, so the same keys in the command edit keep
    // copying the edit's text. The find keys work anywhere in the page.
    auto *copy = new QShortcut(QKeySequence::Copy, AfTerminal_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &TfrmTerminal::copySelection);
    auto *find = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &TfrmTerminal::showFind);
    auto *findNextKey = new QShortcut(QKeySequence::FindNext, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(findNextKey, &QShortcut::activated, this, [this] { findNext(false); });
    auto *findPrevKey = new QShortcut(QKeySequence::FindPrevious, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(findPrevKey, &QShortcut::activated, this, [this] { findNext(true); });

    connect(btnSend_, &QPushButton::clicked, this, &TfrmTerminal::btnSendClick);
    connect(cbAll_, &QCheckBox::toggled, this, &TfrmTerminal::cbAllClick);
    // Every page receives every line; which lines a page keeps is decided in appendShown.
    connect(&hub_, &TerminalHub::lineReceived, this, &TfrmTerminal::AddStrToTetminal);
    connect(&hub_.history(), &CommandHistory::changed, this, &TfrmTerminal::fillHistory);
    connect(&rights_, &AccessRights::rightsChanged, this, &TfrmTerminal::updateRights);
    // Single-shot: the first line of a burst starts the timer and later lines only queue. A burst
    // is therefore shown once, termBatchMs after its first line.
    batch_.setSingleShot(true);
    batch_.setInterval(termBatchMs);
    connect(&batch_, &QTimer::timeout, this, &TfrmTerminal::flushLines);

    updateRights();
    fillHistory();
    rebuildView();
}

void TfrmTerminal::setStateLabel(const QString &label)
{
    label_ = label;
    const TModulesCollectionItem &m = hub_.registry().module(module_);
    // The caption is built from the module's current server number and name, the side and the
    // label.
    caption_ = TerminalLine::caption(m.serverNr, m.name, reserve_, label);
    setWindowTitle(caption_);
}

bool TfrmTerminal::following() const
{
    const QScrollBar *bar = AfTerminal_->verticalScrollBar();
    // At the maximum the view counts as following, so new lines scroll it to the bottom; a user
    // who scrolled up keeps their place.
    return bar->value() >= bar->maximum();
}

void TfrmTerminal::AddStrToTetminal(const QString &line)
{
    pending_.append(line);
    if (!batch_.isActive())
        batch_.start();
}

void TfrmTerminal::appendShown(const QStringList &lines)
{
    // The module is looked up on each flush, so the filter always uses its current server and
    // module numbers.
    const TModulesCollectionItem &m = hub_.registry().module(module_);
    const TerminalLine::Machine machine{m.serverNr, m.moduleNr, reserve_};
    const bool filter = cbAll_->isChecked();
    QStringList shown;
    shown.reserve(lines.size());
    for (const QString &l : lines)
        if (TerminalLine::shownOnPage(l, filter, machine))
            shown.append(l);
    model_->append(shown);
}

void TfrmTerminal::flushLines()
{
    // Stopping first lets findNext call this directly without leaving a timer that would later
    // fire on an empty queue.
    batch_.stop();
    if (pending_.isEmpty())
        return;
    // Read before appending, because appending raises the scrollbar's maximum and would make a
    // following view look scrolled up.
    const bool follow = following();
    const QStringList lines = std::exchange(pending_, {});
    appendShown(lines);
    // The log already holds these lines, so a rebuild shows them too.
    if (model_->rowCount() > 2 * hub_.maxLineCount())
        rebuildView();
    if (follow)
        AfTerminal_->scrollToBottom();
}

void TfrmTerminal::rebuildView()
{
    const bool follow = following();
    // Lines are filtered the same way as in appendShown.
    const QStringList lines = hub_.log().rebuildLines();
    const TModulesCollectionItem &m = hub_.registry().module(module_);
    const TerminalLine::Machine machine{m.serverNr, m.moduleNr, reserve_};
    const bool filter = cbAll_->isChecked();
    QStringList shown;
    for (const QString &l : lines)
        if (TerminalLine::shownOnPage(l, filter, machine))
            shown.append(l);
    // Queued lines are dropped rather than appended, on the same ground as in flushLines: the log
    // already holds them.
    pending_.clear();
    model_->replace(shown);
    if (follow)
        AfTerminal_->scrollToBottom();
}

// A toggle can show or hide lines that are already in the model, so the view is rebuilt from the
// log rather than patched.
void TfrmTerminal::cbAllClick() { rebuildView(); }

// Only the button follows the right. btnSendClick checks the right again, which also covers Enter
// and minus, since they send without the button.
void TfrmTerminal::updateRights() { btnSend_->setEnabled(rights_.has(AccessRights::Right::Terminal)); }

void TfrmTerminal::fillHistory()
{
    const QString text = cbxCommand_->currentText();
    // The refill runs with signals blocked and the typed text restored, so a history change never
    // wipes a half-typed command.
    const QSignalBlocker block(cbxCommand_);
    cbxCommand_->clear();
    cbxCommand_->addItems(hub_.history().entries());
    cbxCommand_->setEditText(text);
}

void TfrmTerminal::btnSendClick()
{
    if (!rights_.has(AccessRights::Right::Terminal))
        return;
    const QString text = cbxCommand_->currentText();
    QString note;
    // Sent clears the note, and every other result shows one. The edit is cleared after any hub
    // result, but not when the missing right stops the send earlier.
    switch (hub_.sendTyped(module_, reserve_, text)) {
    case TerminalHub::SendResult::Sent:
        break;
    case TerminalHub::SendResult::NotSent:
        note = S(terminalText::kNotSent);
        break;
    case TerminalHub::SendResult::NoMachine:
    case TerminalHub::SendResult::NoModule:
        note = S(terminalText::kNoMachine);
        break;
    }
    lblNote_->setText(note);
    lblNote_->setVisible(!note.isEmpty());
    cbxCommand_->setEditText(QString());
}

void TfrmTerminal::commandKey(bool minus)
{
    // The text is read before the minus is added. Example: "ABC" then minus sends "ABC-" but
    // records "ABC". The history entry is added before btnSendClick checks the right.
    const QString typedText = cbxCommand_->currentText();
    if (minus)
        cbxCommand_->setEditText(typedText + u'-');
    hub_.history().add(typedText);
    btnSendClick();
    cbxCommand_->hidePopup();
}

QChar TfrmTerminal::typedChar(QChar c) const
{
    const TModulesCollectionItem &m = hub_.registry().module(module_);
    const int state = reserve_ ? m.reserveState : m.mainState;
    const QLineEdit *edit = cbxCommand_->lineEdit();
    // Example: with "CMD x" and the cursor at the end, blank is true. typed then gets the
    // character, the module family, this side's state and blank.
    const bool blank = edit->text().left(edit->cursorPosition()).contains(u' ');
    return TerminalLine::typed(c, m.family, state, blank);
}

bool TfrmTerminal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbxCommand_->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            commandKey(false);
            return true;
        case Qt::Key_Minus:
            // Shift+minus falls through to the printable-character path below.
            if (!(key->modifiers() & Qt::ShiftModifier)) {
                commandKey(true);
                return true;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            cbxCommand_->showPopup();
            return true;
        // A lone Alt press is swallowed.
        case Qt::Key_Alt:
            return true;
        default:
            break;
        }
        const QString text = key->text();
        // Printable characters without Ctrl or Alt are mapped and inserted by hand. Backspace,
        // left and right arrows and Ctrl shortcuts fall through to the edit's own handling.
        if (text.size() == 1 && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            cbxCommand_->lineEdit()->insert(QString(typedChar(text.at(0))));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmTerminal::event(QEvent *e)
{
    // Showing or activating the page focuses the command edit and tells listeners which page is
    // active.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
        cbxCommand_->setFocus();
        Q_EMIT activated(this);
    }
    return QWidget::event(e);
}

void TfrmTerminal::showFind()
{
    findBar_->show();
    edtFind_->setFocus();
    edtFind_->selectAll();
}

bool TfrmTerminal::findNext(bool backwards)
{
    const QString needle = edtFind_->text();
    if (needle.isEmpty()) {
        showFind();
        return false;
    }
    // Queued lines are flushed first so the search also finds lines that have not been shown yet.
    flushLines();
    const QStringList &lines = model_->lines();
    const int n = int(lines.size());
    if (n == 0)
        return false;
    const QModelIndex current = AfTerminal_->currentIndex();
    // With no current row, a backward search starts at n, so the first row tried is n-1; a forward
    // search starts at -1, so the first row tried is 0. The loop wraps and tries each row once,
    // the current row last.
    int start = current.isValid() ? current.row() : (backwards ? n : -1);
    for (int step = 1; step <= n; ++step) {
        // The double modulo keeps the row non-negative; e.g. n=5, start=0, backwards, step 1: (-1
        // % 5 + 5) % 5 = 4.
        const int row = ((start + (backwards ? -step : step)) % n + n) % n;
        if (lines.at(row).contains(needle, Qt::CaseInsensitive)) {
            const QModelIndex index = model_->index(row);
            AfTerminal_->setCurrentIndex(index);
            AfTerminal_->scrollTo(index, QAbstractItemView::PositionAtCenter);
            lblNote_->hide();
            return true;
        }
    }
    // The same note label also shows send results, so a failed search replaces any send note.
    lblNote_->setText(S(terminalText::kNotFound).arg(needle));
    lblNote_->show();
    return false;
}

void TfrmTerminal::copySelection()
{
    QModelIndexList rows = AfTerminal_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // Selected rows come back in selection order, so they are sorted to copy lines in display
    // order; every line, the last included, ends with a newline.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList text;
    for (const QModelIndex &i : rows)
        text.append(i.data().toString());
    QApplication::clipboard()->setText(text.join(u'\n') + u'\n');
}
