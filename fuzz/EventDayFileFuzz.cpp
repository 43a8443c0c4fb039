// The day file reader of the event log: any bytes as today's LOG/yy-MM-dd.log, loaded into the
// event table as the station loads it at start. The rows loaded, written as the event log writes
// its day file, load again to the same rows.

#include "FuzzSupport.h"

#include "events/EventLog.h"

#include <QFile>

namespace {

struct Row {
    QDateTime dateTime;
    qint16 level;
    QString serverNr, moduleNr, message;
    qint16 type;
    bool operator==(const Row &) const = default;
};

QList<Row> rows(const EventLog &log)
{
    QList<Row> out;
    for (int i = 0; i < log.count(); ++i) {
        const EventRecord &r = log.at(i);
        fuzz::check(r.message.size() <= EventLog::kMaxTableMessage, "a table message longer than the table keeps");
        out.append({r.dateTime, r.level, r.serverNr, r.moduleNr, r.message, r.type});
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    static EventLog events(station.dir());
    fuzz::check(station.write(QStringLiteral("day.log"), fuzz::bytes(data, size)), "cannot write the day file");
    if (!events.loadDayFile(station.path(QStringLiteral("day.log"))))
        fuzz::fail("a written day file is not loaded");
    const QList<Row> loaded = rows(events);

    QByteArray written = EventLog::dayFileHeader();
    for (const Row &r : loaded)
        written += EventLog::dayFileLine(r.dateTime, r.level, r.serverNr, r.moduleNr, r.message, r.type);
    fuzz::check(station.write(QStringLiteral("day.log"), written), "cannot write the day file");
    fuzz::check(events.loadDayFile(station.path(QStringLiteral("day.log"))), "a written day file is not loaded");
    fuzz::check(rows(events) == loaded, "the rows written to a day file load otherwise");
    return 0;
}
