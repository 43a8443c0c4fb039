/*
 * Builds the subscriber search panel and runs the search. A radio group picks the kind (number,
 * name or address) and shows only that kind's fields, and a find-type group offers the first or
 * the next hit. bitbtnSearchClick gathers the fields into a SubscriberSearch query, searches the
 * table from row 0 or from one past the last hit, and either emits rowFound or opens an
 * information box. The slots share last_hit_ and previous_kind_, and spfFindActivate resets both.
 * A change of kind, any edit or Clear hides the find-type group, which makes the next search start
 * from the top.
 */
#include "SearchSubscrDialog.h"

#include "platform/ui/Named.h"
#include "subscribers/CardStrings.h"
#include "subscribers/SubscriberSearch.h"
#include "subscribers/SubscriberTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SearchSubscrDialog::SearchSubscrDialog(const ModuleRegistry &registry, const SubscriberTable &table, QWidget *parent)
    : QDialog(parent), registry_(registry), table_(table)
{
    setObjectName(QStringLiteral("spfFind"));
    setWindowTitle(QStringLiteral("Поиск абонента"));

    auto *searchBox = named(new QGroupBox(QStringLiteral("Поиск"), this), "rgSearch");
    rbByNumber_ = named(new QRadioButton(QStringLiteral("по № (CHA)"), searchBox), "rgSearch0");
    rbByName_ = named(new QRadioButton(QStringLiteral("по ФИО"), searchBox), "rgSearch1");
    rbByAddress_ = named(new QRadioButton(QStringLiteral("по адресу"), searchBox), "rgSearch2");
    rgSearch_ = new QButtonGroup(this);
    // The button ids are the SubscriberSearch kinds, so checkedId converts straight to a Kind in
    // kind() and in the query.
    rgSearch_->addButton(rbByNumber_, SubscriberSearch::ByNumber);
    rgSearch_->addButton(rbByName_, SubscriberSearch::ByName);
    rgSearch_->addButton(rbByAddress_, SubscriberSearch::ByAddress);
    rbByNumber_->setChecked(true);
    auto *searchLayout = new QVBoxLayout(searchBox);
    for (QRadioButton *b : {rbByNumber_, rbByName_, rbByAddress_})
        searchLayout->addWidget(b);

    rgFindType_ = named(new QGroupBox(QStringLiteral("Поиск"), this), "rgFindType");
    rbFirst_ = named(new QRadioButton(QStringLiteral("первого"), rgFindType_), "rgFindType0");
    rbNext_ = named(new QRadioButton(QStringLiteral("следующего"), rgFindType_), "rgFindType1");
    rbFirst_->setChecked(true);
    auto *typeLayout = new QVBoxLayout(rgFindType_);
    typeLayout->addWidget(rbFirst_);
    typeLayout->addWidget(rbNext_);

    edCHA_ = named(new QLineEdit(this), "edCHA");
    edSurname_ = named(new QLineEdit(this), "edSurname");
    edName_ = named(new QLineEdit(this), "edName");
    edLastName_ = named(new QLineEdit(this), "edLastName");
    edAddress_ = named(new QLineEdit(this), "edAddress");
    lblCHA_ = named(new QLabel(QStringLiteral("№ (CHA)"), this), "lblCHA");
    lblSurname_ = named(new QLabel(QStringLiteral("Фамилия"), this), "lblSurname");
    lblName_ = named(new QLabel(QStringLiteral("Имя"), this), "lblName");
    lblLastName_ = named(new QLabel(QStringLiteral("Отчество"), this), "lblLastName");
    lblAddress_ = named(new QLabel(QStringLiteral("Адресс"), this), "lblAddress");
    // The address field is about 36 average characters wide, which sets the width of the field
    // column.
    edAddress_->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    auto *fields = new QGridLayout;
    const std::pair<QLabel *, QLineEdit *> rows[] = {
        {lblCHA_, edCHA_}, {lblSurname_, edSurname_}, {lblName_, edName_}, {lblLastName_, edLastName_}, {lblAddress_, edAddress_}};
    int r = 0;
    for (const auto &[label, edit] : rows) {
        label->setBuddy(edit);
        fields->addWidget(label, r, 0);
        fields->addWidget(edit, r++, 1);
        // Every field is connected to one slot: any typing hides the find-type group, so the next
        // search starts again at row 0.
        connect(edit, &QLineEdit::textEdited, this, &SearchSubscrDialog::edSurLastNameAddrCHAChange);
    }
    cbWholeWord_ = named(new QCheckBox(QStringLiteral("Слово целиком"), this), "cbWholeWord");
    // The check box sits under the fields in the value column. The stretch row below it keeps the
    // rows packed at the top.
    fields->addWidget(cbWholeWord_, r, 1);
    fields->setRowStretch(r + 1, 1);

    bitbtnSearch_ = named(new QPushButton(QStringLiteral("Поиск"), this), "bitbtnSearch");
    BitBtnClear_ = named(new QPushButton(QStringLiteral("Очистить"), this), "BitBtnClear");
    bitbtnClose_ = named(new QPushButton(QStringLiteral("Закрыть"), this), "bitbtnClose");
    // Only Search is the default button, so Enter in a field searches rather than clearing or
    // closing.
    bitbtnSearch_->setDefault(true);
    bitbtnSearch_->setAutoDefault(true);
    BitBtnClear_->setAutoDefault(false);
    bitbtnClose_->setAutoDefault(false);

    auto *left = new QVBoxLayout;
    left->addWidget(searchBox);
    left->addWidget(rgFindType_);
    left->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(fields, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitbtnSearch_);
    buttons->addWidget(BitBtnClear_);
    buttons->addWidget(bitbtnClose_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(rgSearch_, &QButtonGroup::idClicked, this, &SearchSubscrDialog::rgSearchClick);
    connect(bitbtnSearch_, &QPushButton::clicked, this, &SearchSubscrDialog::bitbtnSearchClick);
    connect(BitBtnClear_, &QPushButton::clicked, this, &SearchSubscrDialog::BitBtnClearClick);
    // close only hides the panel. Its fields and last hit remain until spfFindActivate runs again.
    connect(bitbtnClose_, &QPushButton::clicked, this, &QDialog::close);
    // spfFindActivate sets previous_kind_ to -1, so the rgSearchClick that follows takes the
    // new-kind branch. The find type is hidden and only the number field and its label are shown.
    spfFindActivate();
    rgSearchClick();
}

// checkedId is -1 when no button is checked. qMax turns that into 0, the by-number kind.
int SearchSubscrDialog::kind() const { return qMax(0, rgSearch_->checkedId()); }

void SearchSubscrDialog::setKind(int kind)
{
    // An id other than the three kinds has no button and leaves the chosen kind as it was.
    if (QAbstractButton *b = rgSearch_->button(kind)) {
        b->setChecked(true);
        rgSearchClick();
    }
}

// A hidden group means a fresh search, whatever rbNext_ holds.
bool SearchSubscrDialog::findsNext() const { return !rgFindType_->isHidden() && rbNext_->isChecked(); }

void SearchSubscrDialog::showFindType(bool show)
{
    rgFindType_->setVisible(show);
    // Hiding the group also resets it to "первого", so it reappears on first until a hit switches
    // it to next.
    if (!show)
        rbFirst_->setChecked(true);
}

void SearchSubscrDialog::spfFindActivate()
{
    last_hit_ = -1;
    previous_kind_ = -1;
    showFindType(false);
    cbWholeWord_->setChecked(true);
    for (QLineEdit *e : {edCHA_, edSurname_, edName_, edLastName_, edAddress_})
        e->clear();
    focusVisibleField();
}

void SearchSubscrDialog::rgSearchClick()
{
    const int k = kind();
    if (k == previous_kind_) {
        // The same kind again: the next hit may be asked for.
        showFindType(true);
    } else {
        // A new kind clears every field, so text typed for another kind never reaches the query.
        showFindType(false);
        for (QLineEdit *e : {edCHA_, edSurname_, edName_, edLastName_, edAddress_})
            e->clear();
    }
    previous_kind_ = k;
    const bool number = k == SubscriberSearch::ByNumber, names = k == SubscriberSearch::ByName,
               address = k == SubscriberSearch::ByAddress;
    // Each kind shows only its own fields and labels. The name kind shows three pairs.
    for (QWidget *w : {static_cast<QWidget *>(edCHA_), static_cast<QWidget *>(lblCHA_)})
        w->setVisible(number);
    for (QWidget *w : {static_cast<QWidget *>(edSurname_), static_cast<QWidget *>(lblSurname_),
                       static_cast<QWidget *>(edName_), static_cast<QWidget *>(lblName_),
                       static_cast<QWidget *>(edLastName_), static_cast<QWidget *>(lblLastName_)})
        w->setVisible(names);
    for (QWidget *w : {static_cast<QWidget *>(edAddress_), static_cast<QWidget *>(lblAddress_)})
        w->setVisible(address);
    // Focus goes to the first visible field of the number, surname and address fields.
    focusVisibleField();
}

void SearchSubscrDialog::edSurLastNameAddrCHAChange()
{
    // Changed texts start a new search from the top.
    showFindType(false);
}

void SearchSubscrDialog::BitBtnClearClick()
{
    for (QLineEdit *e : {edCHA_, edSurname_, edName_, edLastName_, edAddress_})
        e->clear();
    showFindType(false);
    focusVisibleField();
}

void SearchSubscrDialog::focusVisibleField()
{
    // Only the first field of each kind is tried, so the name kind focuses the surname.
    for (QLineEdit *e : {edCHA_, edSurname_, edAddress_})
        if (!e->isHidden()) {
            e->setFocus();
            return;
        }
}

void SearchSubscrDialog::bitbtnSearchClick()
{
    // Example: with the last hit at row 7 and next chosen, the search starts at row 8; with first
    // chosen or the group hidden, it starts at row 0.
    const int start = findsNext() ? last_hit_ + 1 : 0;
    SubscriberSearch::Query q;
    q.kind = SubscriberSearch::Kind(kind());
    q.number = edCHA_->text();
    q.lastName = edSurname_->text();
    q.firstName = edName_->text();
    q.middleName = edLastName_->text();
    q.address = edAddress_->text();
    q.wholeWord = cbWholeWord_->isChecked();
    // A negative row means nothing matched from start on.
    const int row = SubscriberSearch(registry_, q).find(table_, start);
    if (row < 0) {
        // The box is opened with open rather than exec and deletes itself when closed, so the
        // panel is not blocked by a nested event loop.
        auto *box = new QMessageBox(QMessageBox::Information, windowTitle(), S(cardText::kNothingFound), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("NothingFound"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    // The hit is remembered and the group is switched to next, so pressing Search again continues
    // after this row.
    last_hit_ = row;
    showFindType(true);
    rbNext_->setChecked(true);
    Q_EMIT rowFound(row);
}
