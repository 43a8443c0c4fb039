/*
 * Shows one subscriber line's characteristics read from the station in a non-modal dialog and lets
 * the operator change them and write them back. requestFor only asks the station's characteristics
 * exchange for a read. Its characteristicsRead answer reaches showCharacteristics, which remembers
 * the module, line and raw block, fills the service boxes and number fields, and enables only what
 * the line's class of service offers. Save turns the controls into a CharacteristicsEdit, checks
 * it, applies it to the remembered block and sends the result. The writeAnswered reply shows a
 * short message that a single-shot timer hides.
 */
#include "TAbCharForm2.h"

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "platform/ui/Named.h"
#include "subscribers/CardStrings.h"
#include "subscribers/CharacteristicsExchange.h"
#include "subscribers/DirectoryNumber.h"
#include "subscribers/SubscriberTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Grid cells of the abbreviated numbers: digits only.
class CharDigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only a QLineEdit editor gets the digit validator; any other editor is returned as the base
    // delegate made it. The pattern allows zero digits, so a cell may be left empty.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(SubscriberCharacteristics::kMaxDigits)), e));
        }
        return w;
    }
};

// Both the validator and setMaxLength cap the field at digits characters. For example, digits 4
// gives the pattern [0-9]{0,4}, so "12a" is refused and "12345" cannot be typed.
QLineEdit *charDigitsField(QWidget *parent, const char *name, int digits)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), e));
    e->setMaxLength(digits);
    return e;
}

} // namespace

// The exchange's signals are connected for the form's whole life. Each read or write answer of the
// station reaches this form and is filtered here: showCharacteristics filters by the registry
// lookup, writeAnswered by the remembered module and line.
TAbCharForm2::TAbCharForm2(Station &station, QWidget *parent) : QDialog(parent), station_(station)
{
    setObjectName(QStringLiteral("TAbCharForm2"));
    setWindowTitle(QStringLiteral("Характеристики абонента"));
    setModal(false);

    lblCaption_ = named(new QLabel(QStringLiteral("Характеристики абонента"), this), "lblCaption");
    QFont big = lblCaption_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    lblCaption_->setFont(big);
    auto *lblLineCaption = named(new QLabel(QStringLiteral("Линейный номер абонента"), this), "lblLineCaption");
    auto *lblNumberCaption = named(new QLabel(QStringLiteral("Списочный номер абонента"), this), "lblNumberCaption");
    auto *lblClassCaption = named(new QLabel(QStringLiteral("Класс обслуживания"), this), "lblClassCaption");
    lblLine_ = named(new QLabel(this), "lblLine");
    lblNumber_ = named(new QLabel(this), "lblNumber");
    lblClass_ = named(new QLabel(this), "lblClass");
    auto *ids = new QGridLayout;
    ids->addWidget(lblLineCaption, 0, 0);
    ids->addWidget(lblLine_, 0, 1);
    ids->addWidget(lblNumberCaption, 1, 0);
    ids->addWidget(lblNumber_, 1, 1);
    ids->addWidget(lblClassCaption, 2, 0);
    ids->addWidget(lblClass_, 2, 1);
    ids->setColumnStretch(1, 1);

    // Name and text i go to boxes_ index i. Their order must therefore follow the Box values used
    // below, with indexes 2..4 being ForwardBusy + 0..2.
    const char *boxNames[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8"};
    const char *boxTexts[] = {"Временный запрет входящей связи", "Регистрация входящих вызовов", "Переадресация при занятости",
                              "Переадресация безусловная",       "Переадресация по неответу",    "Услуга ключ-пароль",
                              "Уведомление о входящем вызове",   "Запрет исходящих видов связи"};
    for (int i = 0; i < BoxCount; ++i)
        boxes_[size_t(i)] = named(new QCheckBox(QString::fromUtf8(boxTexts[i]), this), boxNames[i]);
    const char *forwardNames[] = {"edtBusy", "edtUnconditional", "edtNoAnswer"};
    auto *services = new QGridLayout;
    int row = 0;
    for (Box b : {TempBan, Register})
        services->addWidget(boxes_[size_t(b)], row++, 0, 1, 2);
    // Forwarding field i sits beside box ForwardBusy + i and starts disabled. The handler hangs on
    // clicked, not toggled, so the setChecked calls in showCharacteristics do not run the
    // exclusivity logic of forwardBoxClicked.
    for (int i = 0; i < 3; ++i) {
        forward_[size_t(i)] = charDigitsField(this, forwardNames[i], SubscriberCharacteristics::kForwardDigits);
        forward_[size_t(i)]->setEnabled(false);
        services->addWidget(boxes_[size_t(ForwardBusy + i)], row, 0);
        services->addWidget(forward_[size_t(i)], row++, 1);
        connect(boxes_[size_t(ForwardBusy + i)], &QCheckBox::clicked, this, [this, i] { forwardBoxClicked(i); });
    }
    // The key password field takes at most four digits.
    AdvEdit1_ = charDigitsField(this, "AdvEdit1", 4);
    services->addWidget(boxes_[size_t(KeyService)], row, 0);
    services->addWidget(AdvEdit1_, row++, 1);
    for (Box b : {Notify, BanOutgoing})
        services->addWidget(boxes_[size_t(b)], row++, 0, 1, 2);
    services->setColumnStretch(1, 1);

    auto *lblDirect = named(new QLabel(QStringLiteral(" Номер прямой связи"), this), "lblDirect");
    Adv1_ = charDigitsField(this, "Adv1", SubscriberCharacteristics::kForwardDigits);
    auto *lblCount = named(new QLabel(QStringLiteral("Количество \nсокращенных\nномеров (СНН)"), this), "lblCount");
    UpDown1_ = named(new QSpinBox(this), "UpDown1");
    UpDown1_->setRange(0, 7);
    UpDown1_->findChild<QLineEdit *>()->setReadOnly(true);   // the count changes by its arrows only
    // The grid has seven fixed rows, matching the spin box range 0..7. Its items are created at
    // once so showCharacteristics can call item(k, 0)->setText without a null check.
    sgAbbrev_ = named(new QTableWidget(7, 1, this), "sgAbbrev");
    sgAbbrev_->horizontalHeader()->hide();
    sgAbbrev_->horizontalHeader()->setStretchLastSection(true);
    sgAbbrev_->setItemDelegate(new CharDigitsDelegate(sgAbbrev_));
    QStringList rows;
    for (int k = 1; k <= 7; ++k)
        rows << QString::number(k) + QStringLiteral("-й СНН");
    sgAbbrev_->setVerticalHeaderLabels(rows);
    for (int k = 0; k < 7; ++k)
        sgAbbrev_->setItem(k, 0, new QTableWidgetItem);
    auto *numbers = new QGridLayout;
    numbers->addWidget(lblDirect, 0, 0);
    numbers->addWidget(Adv1_, 0, 1);
    numbers->addWidget(lblCount, 1, 0);
    numbers->addWidget(UpDown1_, 1, 1, Qt::AlignLeft);
    numbers->addWidget(sgAbbrev_, 2, 0, 1, 2);
    // The count's arrows drive the row visibility directly.
    connect(UpDown1_, &QSpinBox::valueChanged, this, &TAbCharForm2::setCount);

    lblMessage_ = named(new QLabel(this), "lblMessage");
    lblMessage_->setAlignment(Qt::AlignCenter);
    lblMessage_->hide();
    HTMLButton1_ = named(new QPushButton(QStringLiteral("Сохранить"), this), "HTMLButton1");
    HTMLButton2_ = named(new QPushButton(QStringLiteral("Закрыть"), this), "HTMLButton2");
    // With autoDefault off, Enter in a number field does not press Save or Close.
    HTMLButton1_->setAutoDefault(false);
    HTMLButton2_->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblMessage_, 1);
    buttons->addWidget(HTMLButton1_);
    buttons->addWidget(HTMLButton2_);

    auto *columns = new QHBoxLayout;
    columns->addLayout(services, 3);
    columns->addLayout(numbers, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCaption_);
    layout->addLayout(ids);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    // showMessage restarts this single-shot timer. A second answer within three seconds therefore
    // keeps the message up for a fresh three seconds.
    Timer1_ = new QTimer(this);
    Timer1_->setSingleShot(true);
    Timer1_->setInterval(3000);
    connect(Timer1_, &QTimer::timeout, this, &TAbCharForm2::Timer1Timer);
    connect(HTMLButton1_, &QPushButton::clicked, this, &TAbCharForm2::HTMLButton1Click);
    connect(HTMLButton2_, &QPushButton::clicked, this, &TAbCharForm2::HTMLButton2Click);
    CharacteristicsExchange &exchange = station_.characteristics();
    connect(&exchange, &CharacteristicsExchange::characteristicsRead, this, &TAbCharForm2::showCharacteristics);
    connect(&exchange, &CharacteristicsExchange::writeAnswered, this, &TAbCharForm2::writeAnswered);
    resize(760, 480);
}

// Nothing is shown here; the form appears only when the read answer arrives through
// showCharacteristics.
void TAbCharForm2::requestFor(int position)
{
    station_.characteristics().requestRead(position);
}

void TAbCharForm2::showCharacteristics(int moduleIndex, int line, const SubscriberCharacteristics &c, const QByteArray &block)
{
    ModuleRegistry &registry = station_.modules();
    const int pos = registry.findSubscriber(moduleIndex, line);
    // A line the registry does not know is dropped. The form then keeps the module, line and block
    // it had before.
    if (pos < 0)
        return;
    const TSubscrCollectionItem &s = registry.subscriber(pos);
    module_ = moduleIndex;
    line_ = line;
    // Save applies the edits onto this block, so it must stay the one last read for module_ and
    // line_.
    block_ = block;

    // Forwarding, by the kind of its target.
    const std::array<SubscriberCharacteristics::Service, 3> forwarding{
        SubscriberCharacteristics::ForwardBusy, SubscriberCharacteristics::ForwardUnconditional,
        SubscriberCharacteristics::ForwardNoAnswer};
    // The forwarding target is a line of the same module. Its directory number, cut to kMaxDigits,
    // goes into the field of every forwarding service set. If the target is unknown or has no
    // number, the fields stay empty. For example, with busy and no-answer both set, both fields
    // get the number and the no-answer box ends up checked.
    if (c.forwardKind == SubscriberCharacteristics::ForwardToLine) {
        const int target = registry.findSubscriber(moduleIndex, c.forwardLine);
        QString number;
        if (target >= 0 && DirectoryNumber::hasNumber(registry.module(moduleIndex), registry.subscriber(target).prefixIndex))
            number = DirectoryNumber::text(registry, registry.subscriber(target)).left(SubscriberCharacteristics::kMaxDigits);
        for (int i = 0; i < 3; ++i) {
            forward_[size_t(i)]->clear();
            boxes_[size_t(ForwardBusy + i)]->setChecked(false);
        }
        // Each service set gets the number; the boxes exclude each other, so the last one set shows.
        for (int i = 0; i < 3; ++i)
            if (c.has(forwarding[size_t(i)])) {
                for (int j = 0; j < 3; ++j)
                    boxes_[size_t(ForwardBusy + j)]->setChecked(j == i);
                forward_[size_t(i)]->setText(number);
            }
    } else if (c.forwardKind == SubscriberCharacteristics::ForwardExternal) {
        // The stored numbers are taken in the order busy, unconditional, no answer, matching
        // forward_ 0..2. Only non-empty numbers are written into the fields.
        const int records[] = {SubscriberCharacteristics::BusyNumber, SubscriberCharacteristics::UnconditionalNumber,
                               SubscriberCharacteristics::NoAnswerNumber};
        for (int i = 0; i < 3; ++i) {
            const QString n = c.numbers[size_t(records[i])];
            if (!n.isEmpty())
                forward_[size_t(i)]->setText(n);
        }
        // The boxes exclude each other: with several services set, the last one set shows.
        for (int i = 0; i < 3; ++i)
            if (c.has(forwarding[size_t(i)]))
                for (int j = 0; j < 3; ++j)
                    boxes_[size_t(ForwardBusy + j)]->setChecked(j == i);
    }
    // This is the same rule forwardBoxClicked keeps: a forwarding field is editable only while its
    // box is checked.
    for (int i = 0; i < 3; ++i)
        forward_[size_t(i)]->setEnabled(boxes_[size_t(ForwardBusy + i)]->isChecked());

    lblLine_->setText(SubscriberTable::hex(line, 4));
    lblNumber_->setText(DirectoryNumber::text(registry, s));
    // A class below 8 is shown as CKO n; 8 and above as PKO n − 8. For example, class 10 shows
    // "PKO 2".
    lblClass_->setText(s.classOfService < 8 ? QStringLiteral("CKO ") + QString::number(s.classOfService)
                                            : QStringLiteral("PKO ") + QString::number(s.classOfService - 8));
    boxes_[TempBan]->setChecked(c.has(SubscriberCharacteristics::TempBanIncoming));
    boxes_[Register]->setChecked(c.has(SubscriberCharacteristics::RegisterIncoming));
    boxes_[KeyService]->setChecked(c.has(SubscriberCharacteristics::KeyPassword));
    boxes_[Notify]->setChecked(c.has(SubscriberCharacteristics::NotifyIncoming));
    boxes_[BanOutgoing]->setChecked(c.has(SubscriberCharacteristics::BanOutgoing));
    AdvEdit1_->setText(c.keyPassword);
    Adv1_->setText(c.numbers[SubscriberCharacteristics::DirectLine]);
    for (int k = 0; k < 7; ++k)
        sgAbbrev_->item(k, 0)->setText(c.numbers[size_t(SubscriberCharacteristics::FirstAbbreviated + k)]);
    UpDown1_->setValue(c.numberCount);
    // setValue emits valueChanged only when the value changes. Calling setCount directly sets the
    // row visibility even when the count equals the previous one.
    setCount(c.numberCount);

    // A service that the line's class of service does not offer cannot be changed here (record
    // bytes 9..17 of the class).
    const TModulesCollectionItem &mod = registry.module(moduleIndex);
    // A negative or out-of-range class makes offered return false, which disables every service
    // control. Byte 9 governs the direct-line number, the count and the abbreviated grid together.
    // Bytes 10..17 govern one box each, and byte 15 also governs the password field.
    const bool knownClass = s.classOfService >= 0 && size_t(s.classOfService) < mod.koRecords.size();
    auto offered = [&](int byte) { return knownClass && mod.koRecords[size_t(s.classOfService)][size_t(byte)] != 0; };
    for (QWidget *w : {static_cast<QWidget *>(Adv1_), static_cast<QWidget *>(UpDown1_), static_cast<QWidget *>(sgAbbrev_)})
        w->setEnabled(offered(9));
    const std::pair<Box, int> byBox[] = {{TempBan, 10},         {Register, 11},   {ForwardBusy, 12}, {ForwardUnconditional, 13},
                                         {ForwardNoAnswer, 14}, {KeyService, 15}, {Notify, 16},      {BanOutgoing, 17}};
    for (const auto &[b, byte] : byBox)
        boxes_[size_t(b)]->setEnabled(offered(byte));
    AdvEdit1_->setEnabled(offered(15));
    lblCaption_->setText(QStringLiteral("Характеристики абонента ") + registry.moduleName(moduleIndex) + QStringLiteral(" / ")
                         + lblNumber_->text());
    show();
    raise();
}

void TAbCharForm2::setCount(int count)
{
    // Row k stays visible only while k < count. For example, count 3 shows rows 0..2, and count 0
    // hides the whole grid.
    for (int k = 0; k < 7; ++k)
        sgAbbrev_->setRowHidden(k, k >= count);
    sgAbbrev_->setVisible(count > 0);
}

void TAbCharForm2::forwardBoxClicked(int i)
{
    // Checking one forwarding box unchecks the other two, so at most one stays checked. Unchecking
    // leaves all three off. The fields' enabled state then follows the boxes, and focus moves to
    // the field just turned on.
    const bool on = boxes_[size_t(ForwardBusy + i)]->isChecked();
    if (on)
        for (int k = 0; k < 3; ++k)
            if (k != i)
                boxes_[size_t(ForwardBusy + k)]->setChecked(false);
    for (int k = 0; k < 3; ++k)
        forward_[size_t(k)]->setEnabled(boxes_[size_t(ForwardBusy + k)]->isChecked());
    if (on)
        forward_[size_t(i)]->setFocus();
}

QString TAbCharForm2::abbreviatedText(int row) const
{
    const QTableWidgetItem *item = sgAbbrev_->item(row, 0);
    // A missing item reads as an empty number.
    return item ? item->text() : QString();
}

void TAbCharForm2::showMessage(const QString &text)
{
    lblMessage_->setText(text);
    lblMessage_->show();
    Timer1_->start();
}

void TAbCharForm2::HTMLButton1Click()
{
    // Nothing is saved while no characteristics have been shown, that is while module_ is
    // negative.
    if (module_ < 0)
        return;
    CharacteristicsEdit e;
    e.tempBanIncoming = boxes_[TempBan]->isChecked();
    e.registerIncoming = boxes_[Register]->isChecked();
    e.forwardBusy = boxes_[ForwardBusy]->isChecked();
    e.forwardUnconditional = boxes_[ForwardUnconditional]->isChecked();
    e.forwardNoAnswer = boxes_[ForwardNoAnswer]->isChecked();
    e.keyPasswordService = boxes_[KeyService]->isChecked();
    e.notifyIncoming = boxes_[Notify]->isChecked();
    e.banOutgoing = boxes_[BanOutgoing]->isChecked();
    e.keyPassword = AdvEdit1_->text();
    e.numberCount = UpDown1_->value();
    e.busyNumber = forward_[0]->text();
    e.unconditionalNumber = forward_[1]->text();
    e.noAnswerNumber = forward_[2]->text();
    e.directNumber = Adv1_->text();
    for (int k = 0; k < 7; ++k)
        e.abbreviated[size_t(k)] = abbreviatedText(k);
    // The edit's own check comes first. Only when it passes is the remembered block's size
    // compared with kMinBlock, and that message carries the actual size. Either problem shows a
    // warning, and nothing is sent.
    QString problem = e.problem();
    if (problem.isEmpty() && block_.size() < SubscriberCharacteristics::kMinBlock)
        problem = S(cardText::kCharBlockShort).arg(block_.size());
    if (!problem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), problem, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("CharacteristicsRefused"));
        box.exec();
        return;
    }
    const ModuleRegistry &registry = station_.modules();
    const int module = module_;
    // Maps a directory number typed into a field to a line of the same module by scanning every
    // subscriber. The first match wins and the line number is taken as unsigned 16-bit; -1 means
    // no match. apply receives this lookup.
    const auto lineOfNumber = [&registry, module](const QString &number) {
        for (int pos = 0; pos < registry.subscriberCount(); ++pos) {
            const TSubscrCollectionItem &s = registry.subscriber(pos);
            if (s.moduleIndex == module && DirectoryNumber::hasNumber(registry.module(module), s.prefixIndex)
                && DirectoryNumber::text(registry, s) == number)
                return int(quint16(s.lineNumber));
        }
        return -1;
    };
    const std::optional<QByteArray> d = e.apply(block_, lineOfNumber);
    // When apply yields no block, the save ends with nothing sent and no message.
    if (!d)
        return;
    // The write goes to the module and line remembered at display time. Its answer comes back
    // through writeAnswered.
    station_.characteristics().write(module_, line_, *d);
}

void TAbCharForm2::writeAnswered(int moduleIndex, int line, bool written)
{
    // Answers for other lines, or arriving while the form is hidden, are ignored.
    if (!isVisible() || moduleIndex != module_ || line != line_)
        return;
    showMessage(written ? QStringLiteral("Данные\nзаписаны") : QStringLiteral("Данные\nне записаны!!!"));
}

void TAbCharForm2::Timer1Timer()
{
    // Runs when the three-second timer ends and removes the save message.
    lblMessage_->hide();
    lblMessage_->clear();
}

void TAbCharForm2::HTMLButton2Click()
{
    // Only the number fields and the boxes are cleared. The abbreviated grid, the count and the
    // labels keep their values until the next showCharacteristics refills them.
    for (QLineEdit *e : forward_)
        e->clear();
    AdvEdit1_->clear();
    Adv1_->clear();
    for (QCheckBox *b : boxes_)
        b->setChecked(false);
    close();
}
