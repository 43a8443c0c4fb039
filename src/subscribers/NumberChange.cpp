/*
 * Supplies the item lists, selections and enable rules of the number-change dialog for one
 * subscriber record in the ModuleRegistry, then applies the accepted values to that record. The
 * constructor fixes the subscriber's position and its module index. The prefix, number and class
 * lists are derived from the module's prefix table and from the other subscribers of the same
 * module. apply rewrites the subscriber's fields. When a re-cross is passed in and another line
 * holds the chosen number, apply first hands this line's old number to that line and logs the
 * exchange.
 */
#include "NumberChange.h"

#include "CrossJournal.h"
#include "DirectoryNumber.h"
#include "SubscribersStrings.h"
#include "app/ModuleRegistry.h"
#include "events/OperatorLog.h"

#include <bitset>

NumberChange::NumberChange(ModuleRegistry &registry, int position)
    : registry_(registry), position_(position), module_(registry.subscriber(position).moduleIndex)
{
}

// Module family 1 is treated as LBR8 here; every other family counts as MTX.
bool NumberChange::isLbr8() const { return registry_.module(module_).family == 1; }

QStringList NumberChange::prefixItems() const
{
    QStringList items = registry_.module(module_).prefixTable;
    // The no-number item is appended last, so its index equals prefixTable.size(). isNoPrefixItem
    // and prefixSelection both rely on that.
    items << DirectoryNumber::noNumber();
    return items;
}

int NumberChange::prefixSelection() const
{
    const TSubscrCollectionItem &s = registry_.subscriber(position_);
    const TModulesCollectionItem &m = registry_.module(module_);
    // A line without a number selects that last item.
    return DirectoryNumber::hasNumber(m, s.prefixIndex) ? s.prefixIndex : int(m.prefixTable.size());
}

bool NumberChange::isNoPrefixItem(int item) const
{
    // Negative items, such as -1 for no selection, also count as no prefix.
    return item < 0 || item >= registry_.module(module_).prefixTable.size();
}

int NumberChange::prefixIndexOfItem(int item) const
{
    return isNoPrefixItem(item) ? DirectoryNumber::kNoPrefix : item;
}

QStringList NumberChange::numberItems(int prefixItem) const
{
    if (isNoPrefixItem(prefixItem))
        return {};
    const int prefix = prefixIndexOfItem(prefixItem);
    // Collects the numbers of other lines in the same module with the same prefix index. Values
    // outside 0..99 are ignored, which keeps each bitset index in range.
    std::bitset<kNumbers> used;
    for (int pos = 0; pos < registry_.subscriberCount(); ++pos) {
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        if (pos != position_ && s.moduleIndex == module_ && s.prefixIndex == prefix && s.tensUnits >= 0
            && s.tensUnits < kNumbers)
            used.set(size_t(s.tensUnits));
    }
    QStringList items;
    items.reserve(kNumbers);
    for (int n = 0; n < kNumbers; ++n)
        items << DirectoryNumber::twoDigits(n) + (used.test(size_t(n)) ? QStringLiteral("*") : QString());
    return items;
}

int NumberChange::numberSelection() const
{
    const int own = registry_.subscriber(position_).tensUnits;
    // -1 leaves cmbNumber without a selection when the line's own number is outside 00..99.
    return own >= 0 && own < kNumbers ? own : -1;
}

QStringList NumberChange::classItems(bool lbr8)
{
    QStringList items;
    if (lbr8) {
        for (int k = 0; k < 8; ++k)
            items << QString::number(k);
        return items;
    }
    for (int k = 0; k < 8; ++k)
        items << S(subscribersText::kListStandardClass) + QString::number(k);
    for (int k = 0; k < 16; ++k)
        items << S(subscribersText::kListExtendedClass) + QString::number(k, 16).toUpper();
    return items;
}

NumberChange::Enables NumberChange::enables(const Rights &rights, bool jqBlock, bool noPrefix, int classOfService)
{
    Enables e;
    e.prefix = rights.reCross;
    e.number = rights.reCross && !noPrefix;
    e.category = rights.aonCategory && !noPrefix;
    e.serviceClass = rights.serviceClass && !noPrefix;
    // Line controls are enabled only for class values above 7, the extended classes. A -1 (no
    // selection) disables them.
    e.lineControls = classOfService > 7;
    e.names = rights.directoryData;
    e.equipped = jqBlock;
    return e;
}

bool NumberChange::asksReCross(const NumberChangeValues &v) const
{
    // Only the "*" marker that numberItems adds to a used number leads to the re-cross question.
    return !isNoPrefixItem(v.prefixItem) && v.numberText.endsWith(u'*');
}

int NumberChange::otherLine(const NumberChangeValues &v) const
{
    const int prefix = prefixIndexOfItem(v.prefixItem);
    bool ok = false;
    // left(2) drops the marker, so "07*" parses as 7. An empty text fails to parse, giving -1.
    const int number = v.numberText.left(2).toInt(&ok);
    if (prefix == DirectoryNumber::kNoPrefix || !ok)
        return -1;
    for (int pos = 0; pos < registry_.subscriberCount(); ++pos) {
        const TSubscrCollectionItem &s = registry_.subscriber(pos);
        if (pos != position_ && s.moduleIndex == module_ && s.prefixIndex == prefix && s.tensUnits == number)
            return pos;
    }
    return -1;
}

void NumberChange::apply(const NumberChangeValues &v, const ReCross *reCross, CrossJournal &journal, OperatorLog *opLog)
{
    TModulesCollectionItem &m = registry_.module(module_);
    TSubscrCollectionItem &s = registry_.subscriber(position_);
    const int newPrefix = prefixIndexOfItem(v.prefixItem);
    bool numberOk = false;
    // An empty or unparsable number text keeps the subscriber's current tens and units.
    const int number = v.numberText.left(2).toInt(&numberOk);
    const int newTens = numberOk ? number : s.tensUnits;

    if (reCross) {
        const int other = otherLine(v);
        if (other >= 0) {
            // The other line takes this line's number; this line gets the chosen one below.
            TSubscrCollectionItem &o = registry_.subscriber(other);
            // Copies this line's old number to the other line before s is overwritten further
            // down. Reordering these steps would hand over the new number instead.
            o.prefixIndex = s.prefixIndex;
            o.tensUnits = s.tensUnits;
            // The copy carries the new values, so the journal entry shows the state after the
            // exchange while s itself is still untouched.
            TSubscrCollectionItem edited = s;
            edited.prefixIndex = qint16(newPrefix);
            edited.tensUnits = qint16(newTens);
            journal.AddCross(m, reCross->when, reCross->comment, o, edited);
            if (opLog) {
                // The line numbers after "0x" are written in lower-case digits.
                opLog->WriteOpLog(S(subscribersText::kReCrossLog)
                                      .arg(reCross->serverName, m.name,
                                           QString::number(quint16(o.lineNumber), 16),
                                           DirectoryNumber::text(m, o),
                                           QString::number(quint16(edited.lineNumber), 16),
                                           DirectoryNumber::text(m, edited)));
            }
        }
    }

    s.prefixIndex = qint16(newPrefix);
    s.tensUnits = qint16(newTens);
    // -1 leaves the category as it was. The class of service below follows the same rule.
    if (v.cliCategory >= 0)
        s.cliCategory = quint8(v.cliCategory);
    if (v.classOfService >= 0)
        s.classOfService = qint16(v.classOfService);

    // The directory data is created only when a text is set: most lines have none.
    const QString texts[5] = {v.firstName.left(kNameLength), v.lastName.left(kNameLength),
                              v.middleName.left(kNameLength), v.address.left(kAddressLength),
                              v.comment.left(kAddressLength)};
    // The texts are truncated before comparing, so text longer than the limit compares equal once
    // its first part is unchanged.
    const SubscriberDirectoryData &d = s.directory();
    if (texts[0] != d.firstName || texts[1] != d.lastName || texts[2] != d.middleName || texts[3] != d.address
        || texts[4] != d.comment) {
        SubscriberDirectoryData &e = s.editDirectory();
        e.firstName = texts[0];
        e.lastName = texts[1];
        e.middleName = texts[2];
        e.address = texts[3];
        e.comment = texts[4];
    }

    s.banLongDistance = v.banLongDistance;
    s.banLocal = v.banLocal;
    s.banDepartmental = v.banDepartmental;
    s.equipped = v.equipped;
    // Tests the class just stored, so choosing a standard class leaves lineType, numberCount and
    // bit9Flag as they were.
    if (s.classOfService > 7) {
        if (v.lineType >= 0)
            s.lineType = quint8(v.lineType);
        if (v.numberCount >= 0)
            s.numberCount = quint8(v.numberCount);
        s.bit9Flag = v.sova;
    }
    m.dataState = 3;
}
