/*
 * Fills a ServiceGrid for one subscriber from the module's class record of that subscriber's class
 * and, for MTX extended classes, from the subscriber's own fields. The layout is chosen by module
 * family (1 gives the LBR8 layout). Afterwards every row is marked hidden or shown from the
 * module's KoMask.
 */
#include "ServiceGrid.h"

#include "ServiceNames.h"
#include "SubscriberTable.h"
#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"
#include "platform/CodePage.h"

namespace {

ServiceGrid::Cell flag(int value) { return {value ? ServiceGrid::Kind::Yes : ServiceGrid::Kind::No, {}}; }
ServiceGrid::Cell text(const QString &t) { return {ServiceGrid::Kind::Text, t}; }

// A short text of a class record: a length byte followed by at most max characters.
QString shortText(const KoRecord &r, int at, int max)
{
    // The length byte is capped at max, so a larger stored length still reads only max bytes: a
    // length of 9 with max 6 reads six characters.
    const int length = qMin<int>(r[size_t(at)], max);
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(char(r[size_t(at + 1 + i)]));
    return CodePage::fromCp1251(bytes);
}

} // namespace

bool ServiceGrid::rowHidden(quint32 koMask, int row) { return row >= 1 && row <= 32 && !((koMask >> (row - 1)) & 1); }

ServiceGrid ServiceGrid::build(const TModulesCollectionItem &m, const TSubscrCollectionItem &s)
{
    ServiceGrid g;
    const int cls = s.classOfService;
    // A class outside the record table yields an all-zero record, so every flag shows No and every
    // short text is empty.
    const KoRecord record = cls >= 0 && size_t(cls) < m.koRecords.size() ? m.koRecords[size_t(cls)] : KoRecord{};
    const ServiceNames &names = ServiceNames::instance();

    if (m.family == 1) {
        g.columns = 2;
        g.rows.resize(ServiceNames::kLbr8Count);
        for (int i = 0; i < 10; ++i)
            g.rows[size_t(i)].allowed = flag(record[size_t(i)]);
        // The LBR8 mask has its length at byte 10 and one character at 11. The black list has its
        // length at byte 12 and up to six characters at 13..18.
        g.rows[10].allowed = text(shortText(record, 10, 1));
        g.rows[11].allowed = text(shortText(record, 12, 6));
        for (int h = 1; h <= ServiceNames::kLbr8Count; ++h)
            g.rows[size_t(h - 1)].caption = u' ' + names.lbr8().value(h - 1);
    } else {
        g.columns = 3;
        g.rows.resize(ServiceNames::kMtxCount);
        auto row = [&g](int h) -> Row & { return g.rows[size_t(h - 1)]; };
        for (int h = 6; h <= 9; ++h)
            row(h).allowed = flag(record[size_t(h - 2)]);
        row(5).allowed = flag(record[8]);
        if (cls >= 0 && cls <= 7) {
            row(1).allowed = text(SubscriberTable::hex(record[0], 1));
            for (int h = 2; h <= 4; ++h)
                row(h).allowed = flag(record[size_t(h - 1)]);
        } else {
            // Extended classes take line type and bans from the subscriber instead of from the
            // class record.
            row(1).allowed = text(SubscriberTable::hex(s.lineType, 1));
            row(2).allowed = flag(s.banLongDistance);
            row(3).allowed = flag(s.banLocal);
            row(4).allowed = flag(s.banDepartmental);
            for (int h = 10; h <= 18; ++h)
                row(h).allowed = flag(record[size_t(h - 1)]);
            // W(9) bits 1, 2, 3, 5, 14, 7, 9, 8: the subscriber's service flags 1..8.
            for (int h = 11; h <= 18; ++h)
                row(h).active = flag(s.serviceFlags[size_t(h - 10)]);
            row(19).allowed = text(s.keyPassword);
            row(20).allowed = text(QString::number(s.numberCount));
        }
        for (int h = 1; h <= ServiceNames::kMtxCount; ++h)
            row(h).caption = u' ' + names.mtx().value(h - 1);
    }
    for (size_t i = 0; i < g.rows.size(); ++i)
        g.rows[i].hidden = rowHidden(m.KoMask, int(i) + 1);
    return g;
}
