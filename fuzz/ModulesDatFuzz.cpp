// The modules.dat reader: any bytes as the saved module records, beside a subscr.dat that holds a
// line of every module they name; restored, saved and restored again (SavedData.h).

#include "FuzzSupport.h"
#include "SavedData.h"

#include "app/ModuleDataFiles.h"
#include "app/TSubscrCollectionItem.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray modules = fuzz::bytes(data, size);
    QByteArray subscribers;
    for (const auto &[server, module] : fuzz::savedModules(modules, ModuleDataFile::kRecordSize, 4)) {
        TSubscrCollectionItem line;
        line.lineNumber = 1;
        subscribers += SubscriberDataFile::encode(line, server, module);
    }
    fuzz::restoreAndSave(modules, subscribers);
    return 0;
}
