/*
 * Runs saved module data through restore, save and restore again. The two file contents are
 * written to the station, and the server and module numbers in their records are added to a fresh
 * registry and restored. That registry then saves, and a second registry restoring from the saved
 * files must give the same encoded records, module by module.
 */
#include "SavedData.h"

#include "FuzzSupport.h"

#include "app/ModuleDataFiles.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"

namespace fuzz {

namespace {

// Compared with the defaulted equality, so two restores match only when every record encodes to
// the same bytes in the same order.
struct Restored {
    QByteArray module;               // the module's saved fields, encoded again
    QList<QByteArray> subscribers;   // its subscriber records, encoded again, in list order
    bool operator==(const Restored &) const = default;
};

// Adds the modules and restores each; what every restored module holds, encoded again.
QList<Restored> restore(ModuleRegistry &registry, const QList<std::pair<qint32, qint32>> &numbers)
{
    QList<Restored> out;
    for (const auto &[server, module] : numbers) {
        const int index = registry.AddModule(server, module, 2);
        // A module whose restore fails leaves no entry in the result.
        if (!registry.restoreModule(index))
            continue;
        const TModulesCollectionItem &m = registry.module(index);
        check(m.imageAnalysed, "a restored module is not marked analysed");
        Restored r;
        r.module = ModuleDataFile::encode(m);
        check(r.module.size() == ModuleDataFile::kRecordSize, "a module record of the wrong size");
        // Subscribers are gathered by registry index, so each list follows the registry's own
        // order.
        for (int i = 0; i < registry.subscriberCount(); ++i)
            if (registry.subscriber(i).moduleIndex == index)
                r.subscribers.append(SubscriberDataFile::encode(registry.subscriber(i), m.serverNr, m.moduleNr));
        out.append(r);
    }
    return out;
}

} // namespace

// Reads only whole records from the start and keeps the first of any duplicate pair. It stops at
// limit distinct pairs. With recordSize 10 and 25 bytes, records at 0 and 10 are read, and the
// last 5 bytes are ignored.
QList<std::pair<qint32, qint32>> savedModules(const QByteArray &file, int recordSize, int limit)
{
    QList<std::pair<qint32, qint32>> out;
    for (qsizetype at = 0; at + recordSize <= file.size() && out.size() < limit; at += recordSize) {
        const QByteArrayView r = QByteArrayView(file).sliced(at, recordSize);
        const std::pair<qint32, qint32> numbers{SavedRecords::serverNr(r), SavedRecords::moduleNr(r)};
        if (!out.contains(numbers))
            out.append(numbers);
    }
    return out;
}

void restoreAndSave(const QByteArray &modulesDat, const QByteArray &subscrDat)
{
    // These are static, so one station, log and settings serve every input, while the files are
    // rewritten for each one.
    static ScratchStation station;
    static EventLog events(station.dir());
    static const Settings settings = [] {
        Settings s;
        s.saveLastReadedModules = 1;
        return s;
    }();
    // Emptied for each input so that entries do not pile up across inputs.
    events.clear();
    check(station.write(settings.modulesDataFile, modulesDat) && station.write(settings.subscrDataFile, subscrDat),
          "cannot write the saved data files");

    // Merges the numbers of both files, modules first, so that a subscriber record naming a module
    // the modules file lacks is still tried; at most eight pairs.
    QList<std::pair<qint32, qint32>> numbers = savedModules(modulesDat, ModuleDataFile::kRecordSize, 4);
    for (const auto &n : savedModules(subscrDat, SubscriberDataFile::kRecordSize, 4))
        if (!numbers.contains(n))
            numbers.append(n);

    QList<Restored> first;
    {
        ModuleRegistry registry(station.dir(), settings, events, nullptr);
        first = restore(registry, numbers);
        // When nothing restored there is nothing to compare, and no save is attempted.
        if (first.isEmpty())
            return;
        // The first registry is destroyed at the end of this block, before the second one is built
        // on the same directory.
        check(registry.saveModuleData(), "the restored data could not be saved");
    }
    ModuleRegistry again(station.dir(), settings, events, nullptr);
    // The second pass reads only what the save wrote.
    check(restore(again, numbers) == first, "the data saved from a restore restores otherwise");
}

} // namespace fuzz
