// The re-crossing journal reader: any bytes as DATA/Cross.dat, loaded as the station loads it and
// written as the close writes it: what is written reads back to the same file.

#include "FuzzSupport.h"

#include "subscribers/CrossJournal.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    const QString path = station.path(QStringLiteral("DATA/Cross.dat"));
    fuzz::check(station.write(QStringLiteral("DATA/Cross.dat"), fuzz::bytes(data, size)), "cannot write Cross.dat");
    CrossJournal journal;
    if (journal.load(path) != CrossJournal::LoadResult::Loaded)
        return 0;
    (void)journal.dropEmptyRows();
    const QByteArray written = CrossJournal::fileBytes(journal.journal());
    const std::vector<CrossRecord> again = CrossJournal::parseFile(written);
    fuzz::check(again.size() == journal.journal().size(), "the written journal reads back with other rows");
    fuzz::check(CrossJournal::fileBytes(again) == written, "the written journal does not read back as written");
    return 0;
}
