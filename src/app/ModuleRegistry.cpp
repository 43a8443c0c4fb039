/*
 * Holds the station's modules and their subscribers, and turns configuration, machine-state
 * changes and saved files into module state, events and signals. AddModule appends a module, reads
 * its ini section, and creates its reply and polling timers, whose timeouts are re-emitted as
 * signals carrying the module's index. SetModuleState reacts to machine-state changes with events,
 * alerts, abort requests, and either a restore from the saved files or a request to read the
 * module. Subscribers are kept in one vector, with a per-module index sorted by line number.
 * checkSavedData, restoreModule and saveModuleData connect this state to ModuleDataPair and the
 * record layouts.
 */
#include "ModuleRegistry.h"

#include "ModuleDataFiles.h"
#include "ModuleDataPair.h"
#include "RegistryStrings.h"
#include "Settings.h"
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/TonePlayer.h"

#include <QLoggingCategory>
#include <QSet>
#include <QTimer>
#include <cmath>
#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcRegistry, "app.registry", QtWarningMsg)

namespace {

constexpr int kMelodyModuleLost = 10;     // an LBR8 module stopped answering
constexpr int kMelodyMachineLost = 3;     // a machine of an MTX module stopped answering

// An index outside the table gives an empty string rather than a lookup.
template<size_t N>
QString nameOf(const StringKey (&table)[N], int i)
{
    return i >= 0 && size_t(i) < N ? S(table[i]) : QString();
}

} // namespace

// The strings are registered here, before any method can look up a text with S().
ModuleRegistry::ModuleRegistry(const ProgramDir &dir, const Settings &settings, EventLog &events, TonePlayer *tones,
                               QObject *parent)
    : QObject(parent), dir_(dir), settings_(settings), events_(events), tones_(tones)
{
    registerStrings();
}

void ModuleRegistry::registerStrings()
{
    auto &reg = StringRegistry::instance();
    reg.registerKeys(registry::kAll, std::size(registry::kAll));
    reg.registerKeys(registry::kOperationStates, std::size(registry::kOperationStates));
    reg.registerKeys(registry::kDataStates, std::size(registry::kDataStates));
    reg.registerKeys(registry::kMachineStates, std::size(registry::kMachineStates));
}

ModuleRegistry::~ModuleRegistry() { stopTimers(); }

// An unknown byte gives code 0; AddModule turns code 4 into family 1 and every other code into
// family 2.
int ModuleRegistry::kindCodeFromByte(quint8 kind)
{
    switch (kind) {
    case 0x08: return 1;
    case 0x00: return 2;
    case 0x40: return 3;
    case 0x80: return 4;
    default: return 0;
    }
}

// For 0x0C, bit 0x08 gives 0 and then 0x04 gives 1, so the result is 1; 0x81 ends at 5; a byte
// with none of these bits set gives 6.
int ModuleRegistry::machineStateFromByte(quint8 state)
{
    // Later matches override earlier ones.
    static constexpr std::pair<quint8, int> kBits[] = {{0x08, 0}, {0x04, 1}, {0x02, 2}, {0x01, 3}, {0x40, 4}, {0x80, 5}};
    int result = 6;
    for (const auto &[bit, value] : kBits)
        if (state & bit)
            result = value;
    return result;
}

QString ModuleRegistry::operationStateName(int state) { return nameOf(registry::kOperationStates, state); }
QString ModuleRegistry::dataStateName(int state) { return nameOf(registry::kDataStates, state); }
QString ModuleRegistry::machineStateName(int state) { return nameOf(registry::kMachineStates, state); }

// The new module's index is the count before the append; line_index_ grows with modules_ so that
// both are indexed by the same module index.
int ModuleRegistry::AddModule(int serverNr, int moduleNr, int kindCode)
{
    const int index = count();
    modules_.emplace_back();
    line_index_.emplace_back();
    TModulesCollectionItem &m = modules_.back();
    // The numbers go in first so that even the first event names its module.
    m.serverNr = serverNr;
    m.moduleNr = moduleNr;
    events_.AddModuleEvent(2, 1, index, S(registry::kModuleAdded) + QString::number(index));

    m.kindCode = quint8(kindCode);
    m.family = kindCode == 4 ? 1 : 2;
    m.reservedFlag = 1;
    // Only family 2 gets a memory image, filled with zero bytes.
    if (m.family == 2)
        m.memoryImage = QByteArray(TModulesCollectionItem::kImageSize, '\0');
    m.prefixTable.clear();
    m.dataQueue.clear();
    m.pollingQueue.clear();

    m.progressValue = -1;
    m.operationState = 1;
    m.dataState = 0;
    m.mainState = 6;
    m.reserveState = 6;
    m.awaitingAck = false;

    // The section may set operationState to 0, which blocks the automatic read requested in
    // SetModuleState.
    readModuleSection(index);

    if (rack_blocks_)
        m.polledKits = polledKits(rack_blocks_(serverNr), moduleNr);

    m.replyTimer = new QTimer(this);
    m.replyTimer->setObjectName(QStringLiteral("replyTimer%1").arg(index));
    // Each timer is owned by the registry, and its lambda captures the index, so the index must
    // not change for as long as the module exists.
    connect(m.replyTimer, &QTimer::timeout, this, [this, index] { Q_EMIT replyTimerExpired(index); });
    // The reply timer is only given its interval here; the polling timer also starts, because
    // atLeast keeps Timeout at 1 or more.
    applyTimerInterval(m.replyTimer, m.Timeout, false);
    m.pollingTimer = new QTimer(this);
    m.pollingTimer->setObjectName(QStringLiteral("pollingTimer%1").arg(index));
    connect(m.pollingTimer, &QTimer::timeout, this, [this, index] { Q_EMIT pollingTimerExpired(index); });
    applyTimerInterval(m.pollingTimer, m.Timeout, true);

    updateModuleCbx();
    Q_EMIT moduleAdded(index);
    refreshStatusLine();
    return index;
}

// For example, an interval of -5 is stored as 0 and the timer stops whatever run asks for.
void ModuleRegistry::applyTimerInterval(QTimer *timer, int interval, bool run)
{
    // An interval of 0 (or less) means the timer does not run at all.
    timer->setInterval(qMax(0, interval));
    if (run && interval > 0)
        timer->start();
    else
        timer->stop();
}

void ModuleRegistry::readModuleSection(int index)
{
    if (!isValidIndex(index))
        return;
    TModulesCollectionItem &m = module(index);
    // The sequence is reset at each read of the section, including a re-read of an existing
    // module.
    m.lbr8Sequence = 0;

    const QString fileName = settings_.modulesIniFile;
    modules_ini_.setPath(dir_.file(fileName));
    const IniFile &ini = modules_ini_.get();
    // The section is named "server:module", for example "0:3"; without it every key keeps its
    // default and the module is marked invalid.
    const QString section = QString::number(m.serverNr) + u':' + QString::number(m.moduleNr);
    if (!ini.hasSection(section)) {
        events_.AddModuleEvent(1, 2, index, S(registry::kNoModuleSection) + QString::number(m.moduleNr)
                                                + S(registry::kInIniFile) + fileName);
        m.operationState = 0;
    }

    // A value that is not a number keeps the key's default and marks the module's configuration as
    // invalid (no read starts by itself), with an event that names the key.
    auto badValue = [&](const QString &key, const QString &value) {
        events_.AddModuleEvent(1, 2, index, S(registry::kBadModuleKey).arg(value, key, section, fileName));
        m.operationState = 0;
    };
    // readInteger gives nothing when a value is not a number; the default is used then, after one
    // event.
    auto integer = [&](const char *key, int def) -> int {
        const QString k = QLatin1String(key);
        const std::optional<int> v = ini.readInteger(section, k, def);
        if (!v) {
            badValue(k, ini.readString(section, k));
            return def;
        }
        return *v;
    };
    auto hex = [&](const char *key, const char *def) -> quint32 {
        const QString k = QLatin1String(key);
        const QString text = ini.readString(section, k, QLatin1String(def));
        const std::optional<quint32> v = IniFile::parseHex(text);
        if (!v) {
            badValue(k, text);
            // The key's own default is parsed in place of the bad value; every default passed here
            // is a hex literal, so the dereference holds.
            return *IniFile::parseHex(QLatin1String(def));
        }
        return *v;
    };
    // Only a value whose text is exactly "1" is true; any other text, or a missing key, gives
    // false.
    auto flag = [&](const char *key) { return ini.readString(section, QLatin1String(key), QStringLiteral("0")) == u'1'; };
    // A number that makes no sense for the key is told once and replaced by the key's default.
    auto atLeast = [&](const char *key, int def, int min, int max) -> int {
        const int v = integer(key, def);
        if (v >= min && v <= max)
            return v;
        events_.AddModuleEvent(1, 2, index, S(registry::kModuleValueOutOfRange)
                                                .arg(ini.readString(section, QLatin1String(key)), QLatin1String(key), section,
                                                     fileName).arg(def));
        return def;
    };

    m.linesPerSlot = 16;
    m.SenderID = quint8(integer("SenderID", 255));
    const QString name = ini.readString(section, QStringLiteral("Name"),
                                        S(registry::kDefaultModuleName) + QString::number(m.moduleNr));
    // Becomes, for example, "3 - name", cut to 32 characters; GetModuleIndex looks modules up by
    // this exact text.
    m.name = (QString::number(m.moduleNr) + QLatin1String(" - ") + name).left(32);
    m.NumCount = integer("NumCount", 128);
    const int numValency = integer("NumValency", 0);
    // The byte keeps only the low 8 bits, so 257 is stored as 1. The range test below uses the
    // full int, so such a module is still marked invalid.
    m.NumValency = quint8(numValency);
    const int hndCount = integer("HndCount", 0);
    m.HndCount = quint8(hndCount);
    m.diagType = qint16(integer("DiagType", -1));
    m.BaseAddr = parseBaseAddr(ini.readString(section, QStringLiteral("BaseAddr"), QStringLiteral("0")));
    m.RetryCnt = qint16(atLeast("RetryCnt", 3, 0, 0x7FFF));
    m.Timeout = atLeast("Timeout", 4000, 1, std::numeric_limits<int>::max());
    m.MTX128 = flag("MTX128");
    m.KoMask = hex("KoMask", "7FFFFFFF");
    m.Through = integer("Through", -1);
    m.Napr = qint32(hex("Napr", "0"));
    m.MaxJqNr = qint32(hex("MaxJqNr", "10000"));
    m.MinJqNr = qint32(hex("MinJqNr", "0"));
    m.IgnoreNoReply = flag("IgnoreNoReply");

    // An LBR8 module needs its addresses; its prefix area holds at most 6 hundreds of 8 bytes, so
    // the line tables stay inside the image only with 1..9 valencies and 1..6 hundreds.
    if (m.family == 1) {
        if (m.NumValency == 0 || m.HndCount == 0 || m.BaseAddr == 0 || numValency < 1 || numValency > 9
            || hndCount < 1 || hndCount > 6)
            m.operationState = 0;
    }

    // Computed from the truncated fields, and recomputed on each read of the section.
    m.derivedAddresses = derivedAddresses(m.BaseAddr, m.HndCount, m.NumValency);
    resetLbr8Area(m);

    // The first call comes from AddModule before the timers exist. A later re-read changes their
    // interval but keeps each one running or stopped as it was.
    if (m.replyTimer)
        applyTimerInterval(m.replyTimer, m.Timeout, m.replyTimer->isActive());
    if (m.pollingTimer)
        applyTimerInterval(m.pollingTimer, m.Timeout, m.pollingTimer->isActive());
}

// All sums wrap at 16 bits. With base 0x1000 (4096), 2 hundreds and 5 valencies: a 4616, s 8, b
// 4624, c 4656, d 4720, e 640, f 40. A valency of 0 makes s wrap to 65536 minus the hundreds
// count.
std::array<quint16, 7> ModuleRegistry::derivedAddresses(quint16 baseAddr, quint8 hndCount, quint8 numValency)
{
    const quint16 a = quint16(baseAddr + 520);
    const quint16 s = quint16(hndCount * (int(numValency) - 1));
    const quint16 b = quint16(a + s);
    const quint16 c = quint16(b + 32);
    const quint16 d = quint16(b + 96);
    const quint16 e = quint16(s + 632);
    const quint16 f = quint16((e >> 4) & 0xFFF);
    return {a, s, b, c, d, e, f};
}

// Hex digits are taken up to the first non-hex character, and only the low 16 bits are kept.
// "1A0G" gives 0x1A0, "0x10" stops at 'x' and gives 0, and an empty text gives 0.
quint16 ModuleRegistry::parseBaseAddr(const QString &text)
{
    quint32 v = 0;
    for (const QChar c : text) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
            : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
            : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                          : -1;
        if (digit < 0)
            break;
        v = v << 4 | quint32(digit);
    }
    return quint16(v);
}

// Zeroes the area, fills its 128 prefix bytes with 0xFF and stores address D eight times, low byte
// first; D 0x1270 is stored as 0x70, 0x12.
void ModuleRegistry::resetLbr8Area(TModulesCollectionItem &m)
{
    auto &area = m.lbr8Area;
    area.fill(0);
    std::fill_n(area.begin() + TModulesCollectionItem::Lbr8PrefixIndex, 128, quint8(0xFF));
    const quint16 d = m.derivedAddresses[TModulesCollectionItem::AddrD];
    for (int i = 0; i < 8; ++i) {
        area[size_t(TModulesCollectionItem::Lbr8BlackPointers + 2 * i)] = quint8(d);
        area[size_t(TModulesCollectionItem::Lbr8BlackPointers + 2 * i + 1)] = quint8(d >> 8);
    }
}

// A block belongs to the module when its number modulo 1000 equals the module number, so block
// 2003 counts for module 3. Only block types 3, 9 and 10 count, and only their kind-2 entries mark
// kits.
std::bitset<256> ModuleRegistry::polledKits(const std::vector<RackBlock> &blocks, int moduleNr)
{
    std::bitset<256> kits;
    for (const RackBlock &b : blocks) {
        if (b.blockNumber % 1000 != moduleNr)
            continue;
        if (b.blockType != 3 && b.blockType != 9 && b.blockType != 10)
            continue;
        for (const auto &[kind, kit] : b.entries)
            if (kind == 2)
                kits.set(kit);
    }
    return kits;
}

void ModuleRegistry::SetModuleType(int index, int kindCode)
{
    if (isValidIndex(index))
        module(index).kindCode = quint8(kindCode);
}

void ModuleRegistry::SetModuleState(int index, int mainState, int reserveState)
{
    if (!isValidIndex(index))
        return;
    TModulesCollectionItem &m = module(index);
    const int oldMain = m.mainState;
    const int oldReserve = m.reserveState;
    // The new states are stored before any signal goes out, so handlers already see them.
    m.mainState = quint8(mainState);
    m.reserveState = quint8(reserveState);
    refreshStatusLine();
    // Carries the old states, so that listeners can tell what changed.
    if (mainState != oldMain || reserveState != oldReserve)
        Q_EMIT machineStatesChanged(index, oldMain, oldReserve);

    // Handlers of the signals below run at once (the abort sets the operation state back to 1),
    // so every test reads the module's state as it is at that moment.
    if (m.kindCode == 4 && mainState != oldMain) {
        if (m.operationState == 2 || m.operationState == 3)
            Q_EMIT exchangeAbortRequested(index, S(registry::kReasonNoConnection), 1);
        if (mainState == 1) {
            if (m.dataState != 0) {
                events_.AddModuleEvent(1, 1, index, S(registry::kConnected));
            } else {
                events_.AddModuleEvent(1, 1, index, S(registry::kConnectedFirstTime));
                if (m.operationState != 0)
                    Q_EMIT moduleReadRequested(index, ReadPlan::Lbr8, S(registry::kReasonFirstConnection));
            }
        }
        if (mainState == 5)
            raiseModuleAlert(index, S(registry::kAlertNoConnection), kMelodyModuleLost);
    } else if ((m.kindCode == 1 || m.kindCode == 2) && (mainState != oldMain || reserveState != oldReserve)) {
        // During state 3, the abort is requested only when neither machine is in state 0.
        if (m.operationState == 2 || (m.operationState == 3 && mainState != 0 && reserveState != 0))
            Q_EMIT exchangeAbortRequested(index, S(registry::kReasonNoConnection), 1);
        // Either machine in state 0 counts as connected. The first connection (data state 0)
        // restores or reads the data unless the configuration is invalid.
        if (mainState == 0 || reserveState == 0) {
            if (m.dataState != 0) {
                events_.AddModuleEvent(1, 1, index, S(registry::kConnected));
            } else {
                events_.AddModuleEvent(1, 1, index, S(registry::kConnectedFirstTime));
                if (m.operationState != 0)
                    bringDataIn(index);
            }
        }
        // Alerts only on the change into state 5, not again while a machine stays there.
        if (mainState == 5 && oldMain != 5)
            raiseModuleAlert(index, S(registry::kAlertNoMain), kMelodyMachineLost);
        if (reserveState == 5 && oldReserve != 5)
            raiseModuleAlert(index, S(registry::kAlertNoReserve), kMelodyMachineLost);
    }

    Q_EMIT connectedModulesChanged(connectedModuleNames());
    // The terminal panels are not refreshed during the close.
    if (!closing_)
        Q_EMIT terminalPanelsChanged();
    Q_EMIT rackRepaintRequested();
}

void ModuleRegistry::bringDataIn(int index)
{
    TModulesCollectionItem &m = module(index);
    if (!m.MTX128)
        updateModuleCbx();
    // The saved files take precedence over a new read; the read plan follows MTX128 only when
    // nothing could be restored.
    if (restoreModule(index)) {
        m.imageAnalysed = true;
        m.operationState = 1;
        m.dataState = 1;
        ProgressReset(index);
        updateModuleCbx();
        Q_EMIT moduleDataRestored(index);
        events_.AddModuleEvent(1, 1, index, S(registry::kRestoredFromFile));
    } else {
        Q_EMIT moduleReadRequested(index, m.MTX128 ? ReadPlan::Mtx128 : ReadPlan::Mtx32, S(registry::kReasonFirstConnection));
    }
}

void ModuleRegistry::raiseModuleAlert(int index, const QString &text, int melody)
{
    events_.AddModuleEvent(1, 2, index, text);
    // The tone plays only with sounds set to 1 and a player present; the event and the signal go
    // out in every case.
    if (settings_.sounds == 1 && tones_)
        tones_->playPreset(melody);
    Q_EMIT moduleAlertRaised(index, text, melody);
}

// A linear search that returns the first module with both numbers, or -1.
int ModuleRegistry::findModule(int serverNr, int moduleNr) const
{
    for (int i = 0; i < count(); ++i)
        if (modules_[size_t(i)].serverNr == serverNr && modules_[size_t(i)].moduleNr == moduleNr)
            return i;
    return -1;
}

int ModuleRegistry::GetModuleIndex(const QString &name) const
{
    for (int i = 0; i < count(); ++i)
        if (modules_[size_t(i)].name == name)
            return i;
    return -1;
}

int ModuleRegistry::GetModuleServerNr(int index) const { return isValidIndex(index) ? module(index).serverNr : -1; }

int ModuleRegistry::GetModuleSubModuleNr(int index) const { return isValidIndex(index) ? module(index).moduleNr : -1; }

QString ModuleRegistry::moduleName(int index) const
{
    return isValidIndex(index) ? module(index).name : S(registry::kUnknownModule);
}

void ModuleRegistry::updateModuleCbx()
{
    if (modules_.empty())
        return;
    // With no modules yet, listeners are not asked to rebuild their selectors.
    Q_EMIT moduleSelectorsChanged();
}

QStringList ModuleRegistry::moduleSelectorNames() const
{
    QStringList names;
    // Only modules with data, whether read or restored, appear in the selectors.
    for (const TModulesCollectionItem &m : modules_)
        if (m.dataState != 0)
            names.append(m.name);
    return names;
}

QStringList ModuleRegistry::connectedModuleNames() const
{
    QStringList names;
    // A module counts as connected when either of its machines is in state 0 or 1.
    for (const TModulesCollectionItem &m : modules_)
        if (m.mainState <= 1 || m.reserveState <= 1)
            names.append(m.name);
    return names;
}

void ModuleRegistry::ProgressReset(int index)
{
    if (!isValidIndex(index))
        return;
    module(index).progressValue = 0;
    refreshStatusLine();
}

void ModuleRegistry::ProgressStep(int index, float step)
{
    if (!isValidIndex(index))
        return;
    // A step comes with every reply of a run; what shows the progress changes only when its whole
    // percent does, and only for this module.
    TModulesCollectionItem &m = module(index);
    // For example, 10.3 plus 0.1 gives 10.4 and no signal, while 10.4 plus 0.2 gives 10.6, which
    // rounds to 11 and emits both signals.
    const int before = qRound(m.progressValue);
    const long shownBefore = std::lround(m.progressValue);
    m.progressValue += step;
    if (qRound(m.progressValue) == before && std::lround(m.progressValue) == shownBefore)
        return;
    Q_EMIT statusLineChanged(statusLineText());
    Q_EMIT moduleProgressChanged(index);
}

QString ModuleRegistry::statusLineText() const
{
    // The average of the rounded progress of the busy modules, in integer division: 40 and 75 show
    // 57. With none busy the text is empty.
    int busy = 0;
    int sum = 0;
    for (const TModulesCollectionItem &m : modules_) {
        if (m.operationState == 2 || m.operationState == 3) {
            sum += qRound(m.progressValue);
            ++busy;
        }
    }
    if (busy == 0)
        return {};
    return S(registry::kReadWriteProgress) + QString::number(sum / busy) + S(registry::kPercentDone);
}

void ModuleRegistry::refreshStatusLine()
{
    Q_EMIT statusLineChanged(statusLineText());
    Q_EMIT moduleNodesRefreshRequested();
}

void ModuleRegistry::UpdateModuleData(int index)
{
    if (isValidIndex(index))
        Q_EMIT moduleDataUpdated(index);
}

// In-range entries of list_order_ come first, then every position past list_order_'s length. For
// example, {2, 0, 1} with 5 subscribers gives 2, 0, 1, 3, 4.
std::vector<int> ModuleRegistry::subscriberListOrder() const
{
    std::vector<int> order;
    order.reserve(subscribers_.size());
    for (int pos : list_order_)
        if (pos >= 0 && pos < subscriberCount())
            order.push_back(pos);
    for (int pos = int(list_order_.size()); pos < subscriberCount(); ++pos)
        order.push_back(pos);
    return order;
}

int ModuleRegistry::findSubscriber(int moduleIndex, int lineNumber) const
{
    if (!isValidIndex(moduleIndex))
        return -1;
    // The module's index is sorted by line number and holds positions into subscribers_, so the
    // lookup is a binary search.
    const auto &idx = line_index_[size_t(moduleIndex)];
    // The line is taken as 16 unsigned bits, so -1 is looked up as 65535.
    const quint16 line = quint16(lineNumber);
    const auto it = std::lower_bound(idx.begin(), idx.end(), line, [](const auto &e, quint16 l) { return e.first < l; });
    return it != idx.end() && it->first == line ? it->second : -1;
}

int ModuleRegistry::findOrAddSubscriber(int moduleIndex, int lineNumber, bool *created)
{
    if (created)
        *created = false;
    if (!isValidIndex(moduleIndex))
        return -1;
    auto &idx = line_index_[size_t(moduleIndex)];
    const quint16 line = quint16(lineNumber);
    const auto it = std::lower_bound(idx.begin(), idx.end(), line, [](const auto &e, quint16 l) { return e.first < l; });
    // An existing line returns its position unchanged, with created left false.
    if (it != idx.end() && it->first == line)
        return it->second;
    // New subscribers are appended, so existing positions in subscribers_ stay valid; inserting at
    // lower_bound keeps the index sorted.
    const int pos = subscriberCount();
    TSubscrCollectionItem &s = subscribers_.emplace_back();
    s.moduleIndex = qint16(moduleIndex);
    s.lineNumber = qint16(lineNumber);
    idx.insert(it, {line, pos});
    // The optional lookup fills the directory data from the module's server and module numbers.
    if (directory_lookup_) {
        const TModulesCollectionItem &m = module(moduleIndex);
        directory_lookup_(s, m.serverNr, m.moduleNr);
    }
    if (created)
        *created = true;
    return pos;
}

QString ModuleRegistry::modulesDataPath() const { return dir_.file(settings_.modulesDataFile); }

QString ModuleRegistry::subscrDataPath() const { return dir_.file(settings_.subscrDataFile); }

bool ModuleRegistry::holdsCompleteData(const TModulesCollectionItem &m)
{
    // A read cut short (by an abort or the close) leaves "не прочитан" or "ошибка чтения" behind:
    // its records are partly of this read and partly missing.
    return m.imageAnalysed && m.operationState != 2 && m.dataState != 0 && m.dataState != 2;
}

QList<QString> ModuleRegistry::checkSavedData()
{
    QList<QString> texts;
    // With saving off, neither the files nor the marker are examined.
    if (settings_.saveLastReadedModules != 1)
        return texts;
    ModuleDataPair pair(modulesDataPath(), subscrDataPath());
    for (const ModuleDataPair::Finding &f : pair.check(Clock::now())) {
        // Each finding becomes an event with no module or subscriber, and its text is also
        // returned to the caller.
        events_.AddEvent(1, f.type, -1, -1, f.text);
        texts.append(f.text);
    }
    return texts;
}

bool ModuleRegistry::saveModuleData()
{
    if (settings_.saveLastReadedModules != 1)
        return true;
    // Only modules whose read completed (or whose data was restored) are saved; every other
    // module keeps the records of the earlier save.
    QSet<quint64> complete;
    // Modules are keyed by server and module number rather than by index, so they match the
    // records read from the files.
    for (const TModulesCollectionItem &m : modules_)
        if (holdsCompleteData(m))
            complete.insert(pairKey(m.serverNr, m.moduleNr));
    // With no complete module the files are left as they are rather than rewritten.
    if (complete.isEmpty())
        return true;

    // Subscribers: the records of the complete modules in list order, then the old records of the
    // other modules (whole and valid ones only).
    QByteArray subs;
    subs.reserve(qsizetype(subscribers_.size()) * SubscriberDataFile::kRecordSize);
    for (const TSubscrCollectionItem &s : subscribers_) {
        // A subscriber whose module index is out of range is not saved.
        if (!isValidIndex(s.moduleIndex))
            continue;
        const TModulesCollectionItem &m = module(s.moduleIndex);
        if (complete.contains(pairKey(m.serverNr, m.moduleNr)))
            subs += SubscriberDataFile::encode(s, m.serverNr, m.moduleNr);
    }
    // A missing file gives no old records. Old records of the complete modules are dropped,
    // because the lines above replace them, and invalid old records are dropped too.
    SavedRecords::forEachRecord(subscrDataPath(), SubscriberDataFile::kRecordSize, [&](QByteArrayView r) {
        if (!complete.contains(pairKey(SavedRecords::serverNr(r), SavedRecords::moduleNr(r)))
            && SubscriberDataFile::isValid(r))
            subs.append(r.data(), r.size());
        return true;
    });

    // Modules: every complete module in list order, then the old records of the others.
    QByteArray mods;
    for (const TModulesCollectionItem &m : modules_)
        if (holdsCompleteData(m))
            mods += ModuleDataFile::encode(m);
    SavedRecords::forEachRecord(modulesDataPath(), ModuleDataFile::kRecordSize, [&](QByteArrayView r) {
        if (!complete.contains(pairKey(SavedRecords::serverNr(r), SavedRecords::moduleNr(r))) && ModuleDataFile::isValid(r))
            mods.append(r.data(), r.size());
        return true;
    });

    QString failed, reason;
    // Both new contents go through the paired write, so a failure leaves the previous pair whole.
    if (ModuleDataPair(modulesDataPath(), subscrDataPath()).write(mods, subs, &failed, &reason))
        return true;
    events_.AddEvent(1, 3, -1, -1, S(registry::kSaveFailed).arg(failed, reason));
    return false;
}

bool ModuleRegistry::restoreModule(int index)
{
    if (settings_.saveLastReadedModules != 1 || !isValidIndex(index))
        return false;
    TModulesCollectionItem &m = module(index);

    QByteArray moduleRecord;
    // The first valid record of the module is used, and the walk stops there.
    SavedRecords::forEachRecord(modulesDataPath(), ModuleDataFile::kRecordSize, [&](QByteArrayView r) {
        if (SavedRecords::serverNr(r) == m.serverNr && SavedRecords::moduleNr(r) == m.moduleNr
            && ModuleDataFile::isValid(r)) {
            moduleRecord = r.toByteArray();
            return false;
        }
        return true;
    });
    if (moduleRecord.isEmpty())
        return false;

    QByteArray subscriberRecords;
    SavedRecords::forEachRecord(subscrDataPath(), SubscriberDataFile::kRecordSize, [&](QByteArrayView r) {
        if (SavedRecords::serverNr(r) == m.serverNr && SavedRecords::moduleNr(r) == m.moduleNr
            && SubscriberDataFile::isValid(r))
            subscriberRecords.append(r.data(), r.size());
        return true;
    });
    // Without at least one subscriber record the module is not restored and stays unchanged.
    if (subscriberRecords.isEmpty())
        return false;

    // Both files hold the module: only now is anything changed.
    ModuleDataFile::decode(moduleRecord, m);
    m.imageAnalysed = true;
    // Subscriber records are appended only in whole records, so each slice is exactly one record
    // long.
    for (qsizetype at = 0; at < subscriberRecords.size(); at += SubscriberDataFile::kRecordSize) {
        const QByteArrayView r = QByteArrayView(subscriberRecords).sliced(at, SubscriberDataFile::kRecordSize);
        TSubscrCollectionItem saved;
        // The first decode is only to learn the line number, which findOrAddSubscriber needs.
        SubscriberDataFile::decode(r, saved);
        // A new record gets its directory data looked up; the saved fields then go over it.
        const int pos = findOrAddSubscriber(index, saved.lineNumber);
        // Decoding into the stored item leaves its module index and directory data in place.
        SubscriberDataFile::decode(r, subscriber(pos));
    }
    return true;
}

// Called from the destructor, so that no timer fires for a registry that is being destroyed.
void ModuleRegistry::stopTimers()
{
    for (TModulesCollectionItem &m : modules_) {
        if (m.replyTimer)
            m.replyTimer->stop();
        if (m.pollingTimer)
            m.pollingTimer->stop();
    }
}
