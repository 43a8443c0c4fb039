/*
 * Works on the IK/VK circuit tables held in a module's record: each table row is indexed by
 * offsets for a header, and for each direction sixteen presence flags and sixteen values. A
 * circuit is addressed as entry = row * 16 + circuit. The static helpers turn the record into grid
 * text and build the read and set request bodies. setValue and reread act on a live module through
 * the registry and refuse unless isIdle passes. Both append their requests to the module's data
 * queue and pass only the queue's first request to the sender.
 */
#include "IkVkTable.h"

#include "IkVkStrings.h"
#include "app/ModuleRegistry.h"
#include "app/TModulesCollectionItem.h"
#include "events/OperatorLog.h"
#include "platform/Bytes.h"

namespace {

int ikVkPresentOffset(IkVkTable::Direction d)
{
    return d == IkVkTable::Direction::Outgoing ? TModulesCollectionItem::IkVkIkPresent
                                               : TModulesCollectionItem::IkVkVkPresent;
}

int ikVkValueOffset(IkVkTable::Direction d)
{
    return d == IkVkTable::Direction::Outgoing ? TModulesCollectionItem::IkVkIkValue : TModulesCollectionItem::IkVkVkValue;
}

QString ikVkHex(int v, int digits)
{
    // Upper-case hex, left-padded to the width without cutting: 10 with two digits gives "0A",
    // while 0x1FF stays "1FF".
    return QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

IkVkTable::IkVkTable(ModuleRegistry &registry, OperatorLog *opLog, QObject *parent)
    : QObject(parent), registry_(registry), op_log_(opLog)
{
    registerStrings();
}

IkVkTable::~IkVkTable() = default;

void IkVkTable::registerStrings()
{
    StringRegistry::instance().registerKeys(ikVkText::kAll, std::size(ikVkText::kAll));
}

// This gives 256 * 16 = 4096 entries on a 128-line module and 64 * 16 = 1024 otherwise.
int IkVkTable::rowCount(const TModulesCollectionItem &m) { return m.MTX128 ? 256 : 64; }

QString IkVkTable::rowText(int row) { return ikVkHex(row, 2); }

QString IkVkTable::valueText(int value) { return ikVkHex(value & 0xFF, 2); }

// Row 3, column 6 gives 3 * 16 + 2 = 50. Columns 0..3 hold text and give -1. The row is checked
// only against 255, so present and value still check the entry against the module's own row count.
int IkVkTable::entryOfCell(int row, int column)
{
    if (row < 0 || row > 255 || column < kFirstCircuitColumn || column >= kColumns)
        return -1;
    return row * 16 + column - kFirstCircuitColumn;
}

bool IkVkTable::present(const TModulesCollectionItem &m, Direction direction, int entry)
{
    if (entry < 0 || entry >= rowCount(m) * 16)
        return false;
    return m.ikVkTable[size_t(entry / 16)][size_t(ikVkPresentOffset(direction) + entry % 16)] != 0;
}

int IkVkTable::value(const TModulesCollectionItem &m, Direction direction, int entry)
{
    if (entry < 0 || entry >= rowCount(m) * 16)
        return -1;
    return m.ikVkTable[size_t(entry / 16)][size_t(ikVkValueOffset(direction) + entry % 16)];
}

IkVkTable::Grid IkVkTable::grid(const TModulesCollectionItem &m, Direction direction, const QString &filter)
{
    Grid g;
    // A non-MTX module gets one row 0 with empty cells and hidden false, so the grid has a single
    // blank row rather than none.
    if (m.family != 2) {
        g.rows.append(GridRow{0, {}, false});
        return g;
    }
    const int rows = rowCount(m);
    g.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        GridRow r;
        r.row = i;
        const IkVkRecord &rec = m.ikVkTable[size_t(i)];
        const int packet = direction == Direction::Outgoing ? m.packetCopyA[size_t(i)] : m.packetCopyB[size_t(i)];
        // On a 128-line module the group is indexed by the row itself. Otherwise it is indexed by
        // the row's outgoing packet, whatever direction is shown.
        const int group = m.MTX128 ? m.groupTable[size_t(i)] : m.groupTable[size_t(m.packetCopyA[size_t(i)])];
        r.cells[0] = rowText(i);
        r.cells[1] = ikVkHex(packet, 2);
        r.cells[2] = QString::number(group).rightJustified(2, QLatin1Char('0'));
        r.cells[3] = QString::number(rec[TModulesCollectionItem::IkVkHeader], 16).toUpper();
        for (int j = 0; j < 16; ++j) {
            if (!rec[size_t(ikVkPresentOffset(direction) + j)])
                continue;
            const QString text = valueText(rec[size_t(ikVkValueOffset(direction) + j)]);
            // The filter is compared with the upper-case two-digit text, so "0a" matches nothing
            // and "0A" is needed.
            if (!filter.isEmpty() && text != filter)
                continue;
            r.cells[size_t(kFirstCircuitColumn + j)] = text;
            r.hidden = false;
            // Values are gathered after filtering, so with a filter set this list holds at most
            // that one text.
            if (!g.values.contains(text))
                g.values.append(text);
        }
        g.rows.append(std::move(r));
    }
    return g;
}

QByteArray IkVkTable::readRequest(Direction direction, int entry)
{
    // The direction's enum value is the table byte: outgoing entry 50 gives B0 22 06 01 32 00.
    return ByteWriter().u8(0xB0).u8(0x22).u8(0x06).u8(quint8(direction)).le16(quint16(entry)).take();
}

QByteArray IkVkTable::setRequest(Direction direction, int entry, quint8 value)
{
    return ByteWriter().u8(0xB0).u8(0x22).u8(0x86).u8(quint8(direction)).le16(quint16(entry)).u8(value).u8(0).take();
}

bool IkVkTable::parseValue(const QString &text, quint8 *value)
{
    const QString t = text.trimmed();
    // At most two digits, so the result always fits a byte: "FF" gives 255, and "100" is refused
    // before parsing.
    if (t.isEmpty() || t.size() > 2)
        return false;
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok)
        return false;
    *value = quint8(v);
    return true;
}

QString IkVkTable::typedValue(const QString &typed)
{
    QString out;
    for (const QChar c : typed.left(2)) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        // Only the first two characters are kept: "G1x" gives "01".
        out += hex ? c : QLatin1Char('0');
    }
    return out;
}

bool IkVkTable::isIdle(int moduleIndex) const
{
    if (!registry_.isValidIndex(moduleIndex))
        return false;
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    return m.operationState == 1 && m.dataQueue.isEmpty() && !m.awaitingReply;
}

QString IkVkTable::serverName(int serverNr) const
{
    return server_name_ ? server_name_(serverNr) : QString::number(serverNr);
}

IkVkTable::Result IkVkTable::setValue(int moduleIndex, Direction direction, int entry, quint8 value)
{
    if (!registry_.isValidIndex(moduleIndex))
        return Result::NotReady;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    // These checks come before the busy check, so a missing circuit reports NotReady even on a
    // busy module.
    if (m.family != 2 || !present(m, direction, entry))
        return Result::NotReady;
    if (!isIdle(moduleIndex))
        return Result::Busy;
    // The stored value changes at once, before the module answers, so the grid shows the new value
    // right away.
    m.ikVkTable[size_t(entry / 16)][size_t(ikVkValueOffset(direction) + entry % 16)] = value;
    // A run of one request on the data queue: its reply takes it off like any other.
    m.dataQueue.append(setRequest(direction, entry, value));
    if (send_)
        send_(moduleIndex, m.dataQueue.first());
    if (op_log_) {
        const QString directionText = S(direction == Direction::Outgoing ? ikVkText::kOutgoing : ikVkText::kIncoming);
        // The row is written as two hex digits and the circuit as one: entry 50 gives row "03" and
        // circuit "2".
        op_log_->WriteOpLog(S(ikVkText::kOpLogChanged)
                                .arg(serverName(m.serverNr), m.name, directionText, rowText(entry / 16),
                                     QString::number(entry % 16, 16).toUpper(), valueText(value)));
    }
    return Result::Started;
}

IkVkTable::Result IkVkTable::reread(int moduleIndex, int fromRow, int toRow)
{
    if (!registry_.isValidIndex(moduleIndex))
        return Result::NotReady;
    TModulesCollectionItem &m = registry_.module(moduleIndex);
    if (m.family != 2)
        return Result::NotReady;
    if (!isIdle(moduleIndex))
        return Result::Busy;
    // The range is clamped to the table. When fromRow ends up after toRow, no reads are built and
    // the call returns NothingToDo.
    fromRow = qMax(0, fromRow);
    toRow = qMin(rowCount(m) - 1, toRow);
    QList<QByteArray> reads;
    // All IK reads for the range are queued before any VK read.
    for (const Direction d : {Direction::Outgoing, Direction::Incoming})
        for (int i = fromRow; i <= toRow; ++i)
            for (int j = 0; j < 16; ++j)
                if (present(m, d, i * 16 + j))
                    reads.append(readRequest(d, i * 16 + j));
    if (reads.isEmpty())
        return Result::NothingToDo;
    m.dataQueue.append(reads);
    m.refreshFlags |= TModulesCollectionItem::kRefreshIkVk;
    // Marks the run with operation state 2 and sets the progress step so that each read adds 100/n
    // percent: 40 reads give 2.5.
    m.operationState = 2;
    registry_.ProgressReset(moduleIndex);
    m.progressStep = 100.0f / float(reads.size());
    m.progressActive = true;
    if (send_)
        send_(moduleIndex, m.dataQueue.first());
    return Result::Started;
}
