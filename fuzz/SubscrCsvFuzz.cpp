// The subscriber directory reader: any bytes as DATA/subscr.csv, loaded as the station loads it,
// looked up for the lines of a module as new subscriber records are, and written as the close
// writes it: what is written reads back to the same file.

#include "FuzzSupport.h"

#include "app/TSubscrCollectionItem.h"
#include "subscribers/SubscrNamesTbl.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    fuzz::check(station.write(QStringLiteral("DATA/subscr.csv"), fuzz::bytes(data, size)), "cannot write subscr.csv");
    SubscrNamesTbl table;
    table.open(station.path(QStringLiteral("DATA/subscr.csv")));
    for (int i = 0; i < qMin(table.rowCount(), 64); ++i) {
        const SubscrNamesTbl::Row &row = table.row(i);
        TSubscrCollectionItem record;
        record.lineNumber = qint16(row.Lna);
        table.LookupSubscriberDirectory(record, row.ServerNr, row.ModuleNr);
        fuzz::check(table.find(row.ServerNr, row.ModuleNr, row.Lna) != nullptr, "a row its own line does not find");
    }
    const QByteArray written = table.toCsv();
    SubscrNamesTbl again;
    again.fromCsv(written);
    fuzz::check(again.rowCount() == table.rowCount(), "the written directory reads back with other rows");
    fuzz::check(again.toCsv() == written, "the written directory does not read back as written");
    return 0;
}
