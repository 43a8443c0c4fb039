// The subscr.dat reader: any bytes as the saved subscriber records, beside a modules.dat that
// holds a record of every module they name; restored, saved and restored again (SavedData.h).

#include "FuzzSupport.h"
#include "SavedData.h"

#include "app/ModuleDataFiles.h"
#include "app/TModulesCollectionItem.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray subscribers = fuzz::bytes(data, size);
    QByteArray modules;
    for (const auto &[server, module] : fuzz::savedModules(subscribers, SubscriberDataFile::kRecordSize, 4)) {
        TModulesCollectionItem m;
        m.serverNr = server;
        m.moduleNr = module;
        modules += ModuleDataFile::encode(m);
    }
    fuzz::restoreAndSave(modules, subscribers);
    return 0;
}
