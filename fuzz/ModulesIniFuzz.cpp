// The modules file reader: any bytes as modules.ini, read as the module registry reads a module's
// section when a server first reports the module: for the modules of the sections the file names
// ("server:module") and for a few it may not name, each added in RUN as a status report adds it.

#include "FuzzSupport.h"

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    static const Settings settings;
    static EventLog events(station.dir());
    fuzz::check(station.write(QStringLiteral("modules.ini"), fuzz::bytes(data, size)), "cannot write modules.ini");
    events.clear();

    QList<std::pair<int, int>> numbers{{0, 0}, {0, 1}, {1, 31}};
    for (const QString &section : IniFile::load(station.path(QStringLiteral("modules.ini"))).sections()) {
        const QStringList parts = section.split(u':');
        bool serverOk = false, moduleOk = false;
        const int server = parts.value(0).toInt(&serverOk);
        const int module = parts.value(1).toInt(&moduleOk);
        if (parts.size() == 2 && serverOk && moduleOk && server >= 0 && server < 8 && module >= 0 && module < 64
            && !numbers.contains(std::pair<int, int>(server, module)) && numbers.size() < 12)
            numbers.append({server, module});
    }

    ModuleRegistry registry(station.dir(), settings, events, nullptr);
    for (const auto &[server, module] : numbers) {
        const int index = registry.AddModule(server, module, module == 31 ? 4 : 2);
        registry.SetModuleState(index, 0, 6);
        const TModulesCollectionItem &m = registry.module(index);
        fuzz::check(m.serverNr == server && m.moduleNr == module, "a module's numbers changed by its section");
        (void)ModuleRegistry::derivedAddresses(m.BaseAddr, m.HndCount, m.NumValency);
    }
    (void)registry.moduleSelectorNames();
    (void)registry.statusLineText();
    return 0;
}
