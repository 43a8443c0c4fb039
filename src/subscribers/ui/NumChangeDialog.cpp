/*
 * Builds the modal number-change dialog and moves one subscriber line's settings into and out of
 * it. prepare runs before each showing: it keeps a pointer to the NumberChange that supplies the
 * prefix, number and class lists, fills every control from the record, and then runs the chain
 * from prefix to number list to enabled states. values reads the controls back into a
 * NumberChangeValues as item indices, texts and check states. The dialog ends with Accepted from
 * OK, Rejected from Cancel, or the Next code from Next.
 */
#include "NumChangeDialog.h"
#include "platform/ui/Named.h"

#include "app/TSubscrCollectionItem.h"
#include "subscribers/SubscriberTable.h"
#include "subscribers/SubscribersStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QLabel *caption(const char *name, const char *text, QWidget *parent)
{
    // Every caption gets an object name through named, the same way the other controls do.
    return named(new QLabel(QString::fromUtf8(text), parent), name);
}

} // namespace

NumChangeDialog::NumChangeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("spfNumChange"));
    setWindowTitle(QStringLiteral("Изменение номера"));
    setModal(true);

    lblModule_ = named(new QLabel(this), "lblModule");
    lblLna_ = named(new QLabel(this), "lblLna");
    cmbPrefix_ = named(new QComboBox(this), "cmbPrefix");
    cmbNumber_ = named(new QComboBox(this), "cmbNumber");
    cmbCat_ = named(new QComboBox(this), "cmbCat");
    edtRang_ = named(new QComboBox(this), "edtRang");
    cmbTAL_ = named(new QComboBox(this), "cmbTAL");
    cmbSNN_ = named(new QComboBox(this), "cmbSNN");
    // TAL items are 0 to F in hexadecimal and SNN items are 0 to 7, so each item's index equals
    // its value; prepare and values rely on this when they use indices directly.
    for (int v = 0; v < 16; ++v)
        cmbTAL_->addItem(QString::number(v, 16).toUpper());
    for (int v = 0; v < 8; ++v)
        cmbSNN_->addItem(QString::number(v));
    cmbPrefix_->setMaxVisibleItems(20);
    cmbNumber_->setMaxVisibleItems(20);
    edtRang_->setMaxVisibleItems(24);

    CbxOgrMg_ = named(new QCheckBox(QStringLiteral("Запрет выхода на межгород"), this), "CbxOgrMg");
    CbxOgrIsh_ = named(new QCheckBox(QStringLiteral("Запрет выхода на местную сеть"), this), "CbxOgrIsh");
    CbxOgrVed_ = named(new QCheckBox(QStringLiteral("Запрет выхода на ведомственную сеть"), this), "CbxOgrVed");
    cbxSOVA_ = named(new QCheckBox(QStringLiteral("СОВА"), this), "cbxSOVA");
    // Its text is set by cbxEnabledClick according to the check state.
    cbxEnabled_ = named(new QCheckBox(this), "cbxEnabled");
    lblTAL_ = caption("lblTAL", "ТАЛ", this);
    lblSNN_ = caption("lblSNN", "Кол-во СНН", this);

    edtLastName_ = named(new QLineEdit(this), "edtLastName");
    edtFirstName_ = named(new QLineEdit(this), "edtFirstName");
    edtMiddleName_ = named(new QLineEdit(this), "edtMiddleName");
    edtAddress_ = named(new QLineEdit(this), "edtAddress");
    edtComment_ = named(new QLineEdit(this), "edtComment");
    // The name fields are limited to NumberChange::kNameLength, and the address and comment to
    // kAddressLength.
    for (QLineEdit *e : {edtLastName_, edtFirstName_, edtMiddleName_})
        e->setMaxLength(NumberChange::kNameLength);
    for (QLineEdit *e : {edtAddress_, edtComment_})
        e->setMaxLength(NumberChange::kAddressLength);

    // A four-column grid: captions sit in columns 0 and 2 and controls in 1 and 3. Wide controls
    // span columns 1 to 3, and the check boxes span all four.
    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(caption("lblModuleCaption", "Модуль", this), row, 0);
    grid->addWidget(lblModule_, row, 1);
    grid->addWidget(caption("lblLnaCaption", "ЛНА", this), row, 2);
    grid->addWidget(lblLna_, row++, 3);
    grid->addWidget(caption("lblPrefix", "Префикс", this), row, 0);
    grid->addWidget(cmbPrefix_, row, 1);
    grid->addWidget(caption("lblNumber", "Номер", this), row, 2);
    grid->addWidget(cmbNumber_, row++, 3);
    grid->addWidget(caption("lblCat", "Категория АОН", this), row, 0);
    grid->addWidget(cmbCat_, row++, 1, 1, 3);
    grid->addWidget(caption("lblRang", "Класс обсл.", this), row, 0);
    grid->addWidget(edtRang_, row, 1);
    grid->addWidget(cbxSOVA_, row++, 2, 1, 2);
    grid->addWidget(lblTAL_, row, 0);
    grid->addWidget(cmbTAL_, row, 1);
    grid->addWidget(lblSNN_, row, 2);
    grid->addWidget(cmbSNN_, row++, 3);
    grid->addWidget(CbxOgrMg_, row++, 0, 1, 4);
    grid->addWidget(CbxOgrIsh_, row++, 0, 1, 4);
    grid->addWidget(CbxOgrVed_, row++, 0, 1, 4);
    grid->addWidget(cbxEnabled_, row++, 0, 1, 4);
    const std::pair<const char *, const char *> names[] = {{"lblLastName", "Фамилия"}, {"lblFirstName", "Имя"},
                                                           {"lblMiddleName", "Отчество"}, {"lblAddress", "Адрес"},
                                                           {"lblComment", "Комментарий"}};
    QLineEdit *edits[] = {edtLastName_, edtFirstName_, edtMiddleName_, edtAddress_, edtComment_};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(caption(names[i].first, names[i].second, this), row, 0);
        grid->addWidget(edits[i], row++, 1, 1, 3);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    btnOk_ = named(new QPushButton(QStringLiteral("OK"), this), "btnOk");
    btnOk_->setDefault(true);
    btnNext_ = named(new QPushButton(QStringLiteral("Next"), this), "btnNext");
    btnCancel_ = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnNext_);
    buttons->addWidget(btnCancel_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(cmbPrefix_, &QComboBox::currentIndexChanged, this, &NumChangeDialog::cmbPrefixChange);
    connect(edtRang_, &QComboBox::currentIndexChanged, this, &NumChangeDialog::edtRangChange);
    connect(cbxEnabled_, &QCheckBox::toggled, this, &NumChangeDialog::cbxEnabledClick);
    // OK accepts, Cancel rejects, and Next ends exec through btnNextClick with the dialog's own
    // Next code.
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNext_, &QPushButton::clicked, this, &NumChangeDialog::btnNextClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void NumChangeDialog::prepare(const NumberChange &change, const NumberChange::Rights &rights, bool jqBlock,
                              const QStringList &aonItems, const QString &moduleName, int lineNumber,
                              const TSubscrCollectionItem &record)
{
    // Only a pointer is kept, so the NumberChange passed in must stay alive while the dialog's
    // handlers can run.
    change_ = &change;
    rights_ = rights;
    jq_block_ = jqBlock;

    lblModule_->setText(moduleName);
    lblLna_->setText(SubscriberTable::hex(quint16(lineNumber), 1));
    CbxOgrMg_->setChecked(record.banLongDistance);
    CbxOgrIsh_->setChecked(record.banLocal);
    CbxOgrVed_->setChecked(record.banDepartmental);
    // A stored value beyond the list leaves the combo with no selection instead of a wrong item;
    // for example, lineType 16 against the 16 items 0..F gives -1.
    cmbTAL_->setCurrentIndex(record.lineType < cmbTAL_->count() ? record.lineType : -1);
    cmbSNN_->setCurrentIndex(record.numberCount < cmbSNN_->count() ? record.numberCount : -1);
    cbxSOVA_->setChecked(record.bit9Flag);
    {
        // Blocked so setting the state does not fire toggled. cbxEnabledClick is then called
        // directly, so the text is set even when the state did not change.
        const QSignalBlocker block(cbxEnabled_);
        cbxEnabled_->setChecked(record.equipped);
    }
    cbxEnabledClick();
    const SubscriberDirectoryData &d = record.directory();
    edtFirstName_->setText(d.firstName);
    edtLastName_->setText(d.lastName);
    edtMiddleName_->setText(d.middleName);
    edtAddress_->setText(d.address);
    edtComment_->setText(d.comment);

    // The bans, line type, number count and SOVA belong to MTX lines.
    const bool mtx = !change.isLbr8();
    // The same list is disabled as a group later in updateWidgets.
    for (QWidget *w : std::initializer_list<QWidget *>{CbxOgrMg_, CbxOgrIsh_, CbxOgrVed_, cmbTAL_, cmbSNN_, cbxSOVA_,
                                                       lblTAL_, lblSNN_})
        w->setVisible(mtx);

    {
        // All four combos are refilled with signals blocked, so cmbPrefixChange and edtRangChange
        // do not run on half-filled lists. cmbPrefixChange is called once afterwards instead.
        const QSignalBlocker b1(cmbPrefix_), b2(cmbNumber_), b3(cmbCat_), b4(edtRang_);
        cmbPrefix_->clear();
        cmbPrefix_->addItems(change.prefixItems());
        cmbPrefix_->setCurrentIndex(change.prefixSelection());
        cmbCat_->clear();
        cmbCat_->addItems(aonItems);
        // cliCategory is taken as an index into the AON items passed in; a value past their count
        // selects nothing.
        cmbCat_->setCurrentIndex(record.cliCategory < cmbCat_->count() ? record.cliCategory : -1);
        edtRang_->clear();
        edtRang_->addItems(NumberChange::classItems(change.isLbr8()));
        // classOfService is checked on both sides, so -1, or a value beyond the list for this line
        // kind, leaves no class selected.
        edtRang_->setCurrentIndex(record.classOfService >= 0 && record.classOfService < edtRang_->count()
                                      ? record.classOfService
                                      : -1);
    }
    cmbPrefixChange();

    cmbPrefix_->setToolTip(S(subscribersText::kHintPrefix));
    cmbNumber_->setToolTip(S(subscribersText::kHintNumber));
    edtRang_->setToolTip(S(subscribersText::kHintClass));
    cmbNumber_->setFocus();
}

NumberChangeValues NumChangeDialog::values() const
{
    NumberChangeValues v;
    // Combos are returned as indices, so a combo with no selection gives -1.
    v.prefixItem = cmbPrefix_->currentIndex();
    v.numberText = cmbNumber_->currentText();
    v.cliCategory = cmbCat_->currentIndex();
    v.classOfService = edtRang_->currentIndex();
    v.firstName = edtFirstName_->text();
    v.lastName = edtLastName_->text();
    v.middleName = edtMiddleName_->text();
    v.address = edtAddress_->text();
    v.comment = edtComment_->text();
    v.banLongDistance = CbxOgrMg_->isChecked();
    v.banLocal = CbxOgrIsh_->isChecked();
    v.banDepartmental = CbxOgrVed_->isChecked();
    v.lineType = cmbTAL_->currentIndex();
    v.numberCount = cmbSNN_->currentIndex();
    v.sova = cbxSOVA_->isChecked();
    v.equipped = cbxEnabled_->isChecked();
    return v;
}

void NumChangeDialog::cmbPrefixChange()
{
    // Does nothing until prepare has stored a change, which covers signals sent during
    // construction.
    if (!change_)
        return;
    {
        const QSignalBlocker block(cmbNumber_);
        cmbNumber_->clear();
        // The number list depends on the chosen prefix. It is refilled with signals blocked, and
        // the suggested selection is applied only when the list is not empty.
        cmbNumber_->addItems(change_->numberItems(cmbPrefix_->currentIndex()));
        cmbNumber_->setCurrentIndex(cmbNumber_->count() > 0 ? change_->numberSelection() : -1);
    }
    updateWidgets();
}

void NumChangeDialog::edtRangChange() { updateWidgets(); }

void NumChangeDialog::cbxEnabledClick()
{
    // The label follows the check state: kKitActive when checked and kKitBlocked when not.
    cbxEnabled_->setText(S(cbxEnabled_->isChecked() ? subscribersText::kKitActive : subscribersText::kKitBlocked));
}

// exec then returns Next, which the caller can tell apart from Accepted and Rejected.
void NumChangeDialog::btnNextClick() { done(Next); }

void NumChangeDialog::updateWidgets()
{
    if (!change_)
        return;
    // NumberChange::enables sets each control group's state from the rights, the jq block flag,
    // whether the chosen prefix item is the no-prefix one, and the chosen class index. This runs
    // after every prefix or class change.
    const auto e = NumberChange::enables(rights_, jq_block_, change_->isNoPrefixItem(cmbPrefix_->currentIndex()),
                                         edtRang_->currentIndex());
    cmbPrefix_->setEnabled(e.prefix);
    cmbNumber_->setEnabled(e.number);
    cmbCat_->setEnabled(e.category);
    edtRang_->setEnabled(e.serviceClass);
    for (QWidget *w : std::initializer_list<QWidget *>{CbxOgrMg_, CbxOgrIsh_, CbxOgrVed_, cmbTAL_, cmbSNN_, cbxSOVA_})
        w->setEnabled(e.lineControls);
    // The name, address and comment fields become read-only instead of disabled when names may not
    // be changed.
    for (QLineEdit *w : {edtFirstName_, edtLastName_, edtMiddleName_, edtAddress_, edtComment_})
        w->setReadOnly(!e.names);
    cbxEnabled_->setEnabled(e.equipped);
}
