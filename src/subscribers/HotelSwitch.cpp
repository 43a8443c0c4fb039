#include "HotelSwitch.h"

#include "DirectoryNumber.h"
#include "IkVkStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"
#include "events/EventLog.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <atomic>

namespace {

// The SELECT is fixed text; the UPDATE takes the outside system's values only as bound parameters.
// Its SET names the columns without the table: neither SQLite nor PostgreSQL accept a qualified
// target column.
constexpr char hotelSelect[] =
    "SELECT tblSubscriberStatus.ListNumber, tblSubscriberStatus.StatusCurrent, tblSubscriberStatus.StatusNew "
    "FROM tblSubscriberStatus WHERE tblSubscriberStatus.StatusNew<>tblSubscriberStatus.StatusCurrent;";
constexpr char hotelUpdate[] =
    "UPDATE tblSubscriberStatus SET StatusCurrent=?, StatusChangeLastTime=? WHERE tblSubscriberStatus.ListNumber=?";

std::atomic<int> hotelConnections{0};

} // namespace

HotelSwitch::HotelSwitch(ModuleRegistry &registry, EventLog &events, const Settings &settings, QObject *parent)
    : QObject(parent), registry_(registry), events_(events), settings_(settings),
      data_source_(QString::fromLatin1(kDataSource)),
      connection_(QStringLiteral("hotelSwitch%1").arg(hotelConnections.fetch_add(1)))
{
    registerStrings();
    timer_.setObjectName(QStringLiteral("Hotel1Timer1"));
    connect(&timer_, &QTimer::timeout, this, &HotelSwitch::Hotel1Timer1Timer);
    setTimer(settings_.hotelTimerDelayMs, settings_.hotelTimerEnable);
}

HotelSwitch::~HotelSwitch()
{
    if (QSqlDatabase::contains(connection_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
}

void HotelSwitch::registerStrings()
{
    StringRegistry::instance().registerKeys(ikVkText::kAll, std::size(ikVkText::kAll));
}

void HotelSwitch::setDataSource(const QString &name)
{
    data_source_ = name;
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
        db.setDatabaseName(name);
    }
}

int HotelSwitch::slotOfStatus(const std::array<QString, kSlots> &words, const QString &status)
{
    const QString key = Settings::statusKey(status);
    if (key.isEmpty())
        return 0;
    for (int k = kSlots - 1; k >= 0; --k)
        if (!words[size_t(k)].isEmpty() && Settings::statusKey(words[size_t(k)]) == key)
            return k;
    return 0;
}

quint8 HotelSwitch::opcodeOfSlot(int slot)
{
    slot = qBound(0, slot, kSlots - 1);
    return slot < 8 ? quint8(0x30 + slot) : quint8(0x20 + (slot - 8));
}

int HotelSwitch::classOfOpcode(quint8 opcode)
{
    if ((opcode & 0xF0) == 0x30)
        return opcode & 0x07;
    return 8 + (opcode & 0x0F);
}

QByteArray HotelSwitch::classWrite(int line, quint8 opcode)
{
    return ByteWriter().u8(0xB0).u8(0x22).u8(0x81).u8(opcode).le16(quint16(line)).take();
}

void HotelSwitch::setTimer(int intervalMs, bool enabled)
{
    interval_ = qMax(0, intervalMs);
    timer_.setInterval(interval_);
    // An interval of 0 leaves the timer stopped, as a window timer would be.
    if (enabled && interval_ > 0)
        timer_.start();
    else
        timer_.stop();
}

bool HotelSwitch::saveTimerSettings(const QString &iniPath, int hours, int minutes, bool enabled, QString *error)
{
    hours = qBound(0, hours, 23);
    minutes = qBound(0, minutes, 59);
    setTimer(hours * 3600000 + minutes * 60000, enabled);
    QString loadError;
    IniFile ini = IniFile::load(iniPath, &loadError);
    // A file that cannot be read is not replaced by the two keys alone.
    if (!loadError.isEmpty()) {
        if (error)
            *error = loadError;
        return false;
    }
    const QString section = QStringLiteral("HotelOptions");
    ini.writeString(section, QStringLiteral("HotelTimerDelay"), QTime(hours, minutes).toString(QStringLiteral("HH:mm:ss")));
    ini.writeString(section, QStringLiteral("HotelTimerEnable"), enabled ? QStringLiteral("True") : QStringLiteral("False"));
    // zelvar.ini may hold a password: it stays the operator's only.
    return ini.saveAs(iniPath, error, true);
}

QSqlDatabase HotelSwitch::database()
{
    if (!QSqlDatabase::contains(connection_)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection_);
        // The bare data source name: the driver makes "DSN=..." of it. No login prompt, and a
        // server that does not answer keeps the window waiting only for a bounded time.
        db.setDatabaseName(data_source_);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5;SQL_ATTR_CONNECTION_TIMEOUT=5"));
        return db;
    }
    return QSqlDatabase::database(connection_, false);
}

bool HotelSwitch::openDatabase()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        return true;
    if (!db.open()) {
        databaseError(db.lastError().text());
        return false;
    }
    return true;
}

void HotelSwitch::closeDatabaseWhenIdle()
{
    if (!pending_.isEmpty() || !QSqlDatabase::contains(connection_))
        return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    db.close();
}

void HotelSwitch::databaseError(const QString &what)
{
    // Told once until the data source works again: a source that is down fails every tick.
    if (!db_failing_)
        events_.AddEvent(1, 1, -1, -1, S(ikVkText::kDatabaseError) + QLatin1Char(' ') + what.trimmed());
    db_failing_ = true;
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
}

void HotelSwitch::databaseOk()
{
    if (db_failing_)
        events_.AddEvent(1, 1, -1, -1, S(ikVkText::kDatabaseBack));
    db_failing_ = false;
}

bool HotelSwitch::moduleIdle(int moduleIndex) const
{
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    // A module with no machine in "RUN" would only run out of retries: its rows wait as well.
    const bool running = m.mainState == 0 || m.reserveState == 0;
    return running && m.operationState == 1 && m.dataQueue.isEmpty() && !m.awaitingReply;
}

void HotelSwitch::Hotel1Timer1Timer()
{
    if (!openDatabase())
        return;
    QList<QPair<QString, QString>> rows; // number, StatusNew as read
    {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!q.exec(QString::fromLatin1(hotelSelect))) {
            databaseError(q.lastError().text());
            return;
        }
        while (q.next())
            rows.append({q.value(0).toString().trimmed(), q.value(2).toString()});
    }
    databaseOk();

    // The directory numbers of every line; the last record in list order wins.
    QHash<QString, int> byNumber;
    if (!rows.isEmpty()) {
        for (int pos = 0; pos < registry_.subscriberCount(); ++pos) {
            const TSubscrCollectionItem &s = registry_.subscriber(pos);
            if (registry_.isValidIndex(s.moduleIndex))
                byNumber.insert(DirectoryNumber::text(registry_, s), pos);
        }
    }

    QList<Entry> entries;
    for (const auto &[number, status] : std::as_const(rows)) {
        const auto found = byNumber.constFind(number);
        if (number.isEmpty() || number == DirectoryNumber::noNumber() || found == byNumber.cend()) {
            events_.AddEvent(1, 1, -1, -1, S(ikVkText::kSubscriberNotFound).arg(number));
            continue;
        }
        const TSubscrCollectionItem &s = registry_.subscriber(*found);
        const TModulesCollectionItem &m = registry_.module(s.moduleIndex);
        if (m.family != 2) {
            events_.AddModuleEvent(1, 2, s.moduleIndex, S(ikVkText::kNotMtxModule).arg(number, m.name));
            continue;
        }
        const quint8 opcode = opcodeOfSlot(slotOfStatus(settings_.subTrans, status));
        entries.append({s.moduleIndex, s.lineNumber, classWrite(s.lineNumber, opcode), number, status,
                        classOfOpcode(opcode)});
    }

    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.moduleIndex < b.moduleIndex; });
    for (qsizetype i = 0; i < entries.size();) {
        const int module = entries[i].moduleIndex;
        qsizetype end = i;
        while (end < entries.size() && entries[end].moduleIndex == module)
            ++end;
        // A module that reads, writes, waits for a reply or has no machine in "RUN" keeps its
        // queue: its rows wait for the next tick.
        if (moduleIdle(module)) {
            dropPending(module);
            TModulesCollectionItem &m = registry_.module(module);
            for (qsizetype k = i; k < end; ++k) {
                const Entry &e = entries[k];
                m.dataQueue.append(e.request);
                pending_.insert({module, e.line}, {e.request, e.number, e.status, e.wantedClass});
            }
            if (send_)
                send_(module, m.dataQueue.first());
        }
        i = end;
    }
    closeDatabaseWhenIdle();
}

void HotelSwitch::dataRequestAnswered(int moduleIndex, const QByteArray &request, const QByteArray &)
{
    if (request.size() < 6 || quint8(request[2]) != 0x81)
        return;
    const int line = quint8(request[4]) | quint8(request[5]) << 8;
    const auto it = pending_.find({moduleIndex, line});
    if (it == pending_.end() || it->request != request)
        return;
    const Pending p = *it;
    pending_.erase(it);
    // The reply has been decoded into the line's record: the module took the class when the
    // record now holds it.
    const int pos = registry_.findSubscriber(moduleIndex, line);
    if (pos < 0 || registry_.subscriber(pos).classOfService != p.wantedClass) {
        events_.AddModuleEvent(1, 2, moduleIndex, S(ikVkText::kSwitchRefused).arg(p.number, registry_.module(moduleIndex).name));
        closeDatabaseWhenIdle();
        return;
    }
    if (!openDatabase())
        return;
    QSqlQuery q(database());
    q.prepare(QString::fromLatin1(hotelUpdate));
    q.addBindValue(p.status);
    q.addBindValue(Clock::shortDateLongTime(Clock::now()));
    q.addBindValue(p.number);
    if (!q.exec()) {
        databaseError(q.lastError().text());
        return;
    }
    databaseOk();
    events_.AddModuleEvent(1, 1, moduleIndex, S(ikVkText::kSubscriberSwitched).arg(p.number, p.status));
    closeDatabaseWhenIdle();
}

void HotelSwitch::dropPending(int moduleIndex)
{
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it.key().first == moduleIndex ? pending_.erase(it) : std::next(it);
}

void HotelSwitch::runEnded(int moduleIndex, int, bool aborted)
{
    if (!aborted)
        return;
    dropPending(moduleIndex);
    closeDatabaseWhenIdle();
}

void HotelSwitch::fullReadStarted(int moduleIndex)
{
    dropPending(moduleIndex);
    closeDatabaseWhenIdle();
}
