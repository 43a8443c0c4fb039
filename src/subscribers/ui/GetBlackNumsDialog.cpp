/*
 * Builds the modal black-list range dialog: two five-digit masked fields, each beside a label that
 * shows the module prefix, above an OK/Cancel row. prepare empties the fields and sets the prefix
 * before each showing. After the dialog is accepted, fromText and toText return only the typed
 * digits. The dialog filters the fields' key presses itself, so Enter moves from the first field
 * to the second before it accepts.
 */
#include "GetBlackNumsDialog.h"

#include "platform/ui/DialogButtons.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Every '_' blank left in the text is removed and the rest is trimmed, so only typed digits come
// back; for example '12___' becomes '12'.
QString digitsOf(const QLineEdit *e)
{
    QString t = e->text();
    t.remove(u'_');
    return t.trimmed();
}

} // namespace

GetBlackNumsDialog::GetBlackNumsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("spfGetBlackNums"));
    setWindowTitle(QStringLiteral("Получить черный список"));
    setModal(true);
    auto *lblFrom = new QLabel(QStringLiteral("От номера:"), this);
    lblFrom->setObjectName(QStringLiteral("lblBlNumFrom"));
    auto *lblTo = new QLabel(QStringLiteral("До номера:"), this);
    lblTo->setObjectName(QStringLiteral("lblBlNumTo"));
    labFrom67_ = new QLabel(this);
    labFrom67_->setObjectName(QStringLiteral("labFrom67"));
    labTo67_ = new QLabel(this);
    labTo67_->setObjectName(QStringLiteral("labTo67"));
    edtBlNumFrom_ = new QLineEdit(this);
    edtBlNumFrom_->setObjectName(QStringLiteral("edtBlNumFrom"));
    edtBlNumTo_ = new QLineEdit(this);
    edtBlNumTo_->setObjectName(QStringLiteral("edtBlNumTo"));
    for (QLineEdit *e : {edtBlNumFrom_, edtBlNumTo_}) {
        // Five digits, "_" where none is typed yet.
        e->setInputMask(QStringLiteral("00000;_"));
        // Wide enough for six digit glyphs plus 12 pixels, which is one glyph more than the mask
        // holds.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
        // The dialog watches both fields so that eventFilter can take over their Enter key.
        e->installEventFilter(this);
    }
    auto *grid = new QGridLayout;
    grid->addWidget(lblFrom, 0, 0);
    grid->addWidget(labFrom67_, 0, 1, Qt::AlignRight);
    grid->addWidget(edtBlNumFrom_, 0, 2);
    grid->addWidget(lblTo, 1, 0);
    grid->addWidget(labTo67_, 1, 1, Qt::AlignRight);
    grid->addWidget(edtBlNumTo_, 1, 2);
    grid->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    addOkCancelRow(this, layout, QStringLiteral("OK"));
}

void GetBlackNumsDialog::prepare(const QString &prefix)
{
    edtBlNumFrom_->clear();
    edtBlNumTo_->clear();
    labFrom67_->setText(prefix);
    labTo67_->setText(prefix);
    edtBlNumFrom_->setFocus();
    // The cursor goes to the first mask position so that typing fills the field from the left.
    edtBlNumFrom_->setCursorPosition(0);
}

QString GetBlackNumsDialog::fromText() const { return digitsOf(edtBlNumFrom_); }
QString GetBlackNumsDialog::toText() const { return digitsOf(edtBlNumTo_); }

bool GetBlackNumsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the first field only moves the focus; Enter in the second field accepts.
            if (watched == edtBlNumFrom_) {
                edtBlNumTo_->setFocus();
                edtBlNumTo_->setCursorPosition(0);
            } else {
                accept();
            }
            // Returning true consumes the key, so it reaches nothing else after this filter.
            return true;
        }
    }
    // Every event other than Return or Enter is passed on unchanged.
    return QDialog::eventFilter(watched, event);
}
