/*
 * Shows the cross-connection journal read-only, kRecordsShown records at a time, each in a panel
 * of seven fields, with a vertical scroll bar whose value is the index of the first record shown.
 * FormShow runs on each show, and deferred through the event loop whenever the journal changes
 * while visible: it drops empty journal rows, formats every record into view_ and resets the
 * scroll bar to the top. showRows copies the view_ rows from the top index into the panels and
 * blanks and disables the panels past the end. The wheel and the navigation keys only move the
 * scroll bar, whose valueChanged drives showRows.
 */
#include "TCrossForm.h"

#include "platform/Clock.h"
#include "subscribers/CrossJournal.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The labels of a record, in the order of its values.
struct Caption {
    const char *name;
    const char *text;
};
// Index v here is also the index of the value in Value and in the texts showRows builds for each
// panel.
constexpr Caption kCaptions[7] = {
    {"lblModuleName", "Название модуля"}, {"lblDate", "Дата перекроссировки"}, {"lblComments", "Комментарии"},
    {"lblLna1", "ЛНА 1"},                 {"lblSnn1", "СНА 1"},                {"lblLna2", "ЛНА 2"},
    {"lblSnn2", "СНА 2"},
};
enum Value { ModuleName, Date, Comment, Lna1, Snn1, Lna2, Snn2 };

// Four upper-case hex digits, zero-padded: 0x1a3 becomes "01A3".
QString hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }

} // namespace

TCrossForm::TCrossForm(CrossJournal &journal, QWidget *parent) : QDialog(parent), journal_(journal)
{
    setObjectName(QStringLiteral("TCrossForm"));
    setWindowTitle(QStringLiteral("Перекроссировка"));
    setModal(true);

    auto *title = new QLabel(QStringLiteral("Журнал перекроссировки"), this);
    title->setObjectName(QStringLiteral("lblCrossJournal"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    auto *records = new QVBoxLayout;
    for (int p = 0; p < kRecordsShown; ++p) {
        Panel &panel = panels_[size_t(p)];
        auto *frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("pnlCross%1").arg(p));
        frame->setFrameShape(QFrame::StyledPanel);
        auto *grid = new QGridLayout(frame);
        for (int v = 0; v < 7; ++v) {
            auto *label = new QLabel(QString::fromUtf8(kCaptions[v].text), frame);
            label->setObjectName(QLatin1String(kCaptions[v].name));
            auto *value = new QLineEdit(frame);
            value->setObjectName(QStringLiteral("edtCross%1_%2").arg(p).arg(v));
            value->setReadOnly(true);
            // Click focus only, so Tab does not step through the dozens of read-only fields.
            value->setFocusPolicy(Qt::ClickFocus);
            panel.values[size_t(v)] = value;
            // Module and date on the first line, the comment on the second, each line with its
            // number on the third and fourth.
            static constexpr int kRow[7] = {0, 0, 1, 2, 2, 3, 3};
            static constexpr int kColumn[7] = {0, 2, 0, 0, 2, 0, 2};
            grid->addWidget(label, kRow[v], kColumn[v]);
            if (v == Comment)
                grid->addWidget(value, kRow[v], 1, 1, 3);
            else
                grid->addWidget(value, kRow[v], kColumn[v] + 1);
        }
        // The date and the numbers fit whole.
        const QLineEdit *date = panel.values[Date];
        // Room for a full date and time sample plus three average characters of margin.
        panel.values[Date]->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00"))
                                            + 3 * date->fontMetrics().averageCharWidth());
        grid->setColumnStretch(1, 3);
        grid->setColumnStretch(3, 2);
        panel.frame = frame;
        records->addWidget(frame);
    }

    sbCross_ = new QScrollBar(Qt::Vertical, this);
    sbCross_->setObjectName(QStringLiteral("sbCross"));
    // A page step of one screen makes PageUp/PageDown and clicks in the trough move by whole
    // panels.
    sbCross_->setPageStep(kRecordsShown);
    auto *body = new QHBoxLayout;
    body->addLayout(records, 1);
    body->addWidget(sbCross_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(body, 1);
    resize(620, 460);

    connect(sbCross_, &QScrollBar::valueChanged, this, [this] { showRows(); });
    // A journal that changes while the window is open is shown anew (from the event loop: showing
    // drops empty rows, which is itself a change).
    connect(&journal_, &CrossJournal::journalChanged, this, [this] {
        // A hidden form is not refreshed here; showEvent rebuilds it the next time it opens.
        if (isVisible())
            QTimer::singleShot(0, this, &TCrossForm::FormShow);
    });
}

void TCrossForm::showEvent(QShowEvent *e)
{
    // The panels are filled before the base class shows the window.
    FormShow();
    QDialog::showEvent(e);
}

void TCrossForm::FormShow()
{
    view_.clear();
    journal_.dropEmptyRows();
    for (const CrossRecord &r : journal_.journal())
        view_.append({r.moduleName, r.date.isValid() ? Clock::shortDateLongTime(r.date) : QString(), r.comment,
                      hex4(r.LNA1), r.SNN1, hex4(r.LNA2), r.SNN2});
    // Blocks valueChanged so the range and value changes below do not each redraw; showRows runs
    // once at the end.
    const QSignalBlocker block(sbCross_);
    // The top index runs from 0 to records minus panels: with three more records than panels the
    // last top is 3; with fewer records than panels it stays 0.
    sbCross_->setRange(0, qMax(0, int(view_.size()) - kRecordsShown));
    sbCross_->setValue(0);
    showRows();
}

int TCrossForm::topRow() const { return sbCross_->value(); }

void TCrossForm::scrollTo(int row) { sbCross_->setValue(row); }

void TCrossForm::showRows()
{
    const int top = topRow();
    for (int p = 0; p < kRecordsShown; ++p) {
        Panel &panel = panels_[size_t(p)];
        const int row = top + p;
        const bool has = row < view_.size();
        // Past the end, a panel shows the empty strings of a default ViewRow.
        const ViewRow v = has ? view_[row] : ViewRow{};
        const QString texts[7] = {v.moduleName, v.date, v.comment, v.lna1, v.snn1, v.lna2, v.snn2};
        for (int i = 0; i < 7; ++i) {
            panel.values[size_t(i)]->setText(texts[i]);
            // Puts the start of long texts in view rather than their end.
            panel.values[size_t(i)]->setCursorPosition(0);
        }
        panel.frame->setEnabled(has);
    }
}

QStringList TCrossForm::panelTexts(int panel) const
{
    QStringList texts;
    // An out-of-range panel gives an empty list.
    if (panel < 0 || panel >= kRecordsShown)
        return texts;
    for (const QLineEdit *e : panels_[size_t(panel)].values)
        texts << e->text();
    return texts;
}

void TCrossForm::wheelEvent(QWheelEvent *e)
{
    // 120 angle units are one wheel notch; smaller deltas give zero steps and are dropped. A
    // positive delta (wheel up) moves to earlier records, and setValue keeps the value within the
    // range.
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0)
        sbCross_->setValue(sbCross_->value() - steps);
    e->accept();
}

void TCrossForm::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Down: sbCross_->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    case Qt::Key_Up: sbCross_->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_PageDown: sbCross_->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    case Qt::Key_PageUp: sbCross_->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_Home: sbCross_->setValue(sbCross_->minimum()); return;
    case Qt::Key_End: sbCross_->setValue(sbCross_->maximum()); return;
    // Every other key, Escape included, gets the dialog's usual handling.
    default: QDialog::keyPressEvent(e);
    }
}
