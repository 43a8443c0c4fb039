// Memory of a full module registry: 64 modules and 300,000 subscriber records, measured as the heap
// in use (glibc mallinfo2) and the resident set before and after filling it. Prints figures; never fails.

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "platform/CodePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

// Sums mallinfo2's uordblks (bytes in allocated chunks) and hblkhd (bytes in mmap'd blocks). Large
// allocations served by mmap show up only in the second term.
size_t heapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

// Reads the second field of /proc/self/statm, which counts resident pages, and multiplies it by
// the page size. It returns 0 when the file cannot be opened or has fewer than two fields.
size_t residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? size_t(fields[1].toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

double mib(size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kModules = 64;
    constexpr int kSubscribers = 300000;

    QTemporaryDir dir;
    const ProgramDir station(dir.path());
    station.ensureDirectories();
    // Writes one section per module, named "[n/32:n%32]", so n = 33 gives "[1:1]" with the name
    // "Модуль 1". These are the same pairs that AddModule receives below.
    QString ini;
    for (int n = 0; n < kModules; ++n)
        ini += QStringLiteral("[%1:%2]\r\nName=Модуль %2\r\n").arg(n / 32).arg(n % 32);
    QFile f(station.file(QStringLiteral("modules.ini")));
    f.open(QIODevice::WriteOnly);
    // The text is encoded with CodePage::toCp1251 before writing, so the Cyrillic names are stored
    // in that code page rather than UTF-8.
    f.write(CodePage::toCp1251(ini));
    f.close();

    Settings settings;
    EventLog events(station);
    // The baseline is taken after Settings and EventLog exist, so their allocations do not count
    // as registry memory.
    const size_t heap0 = heapInUse();
    const size_t rss0 = residentBytes();
    {
        // All printing happens inside this scope, because count() and subscriberCount() need the
        // registry while it still exists.
        ModuleRegistry registry(station, settings, events, nullptr);
        for (int n = 0; n < kModules; ++n)
            registry.AddModule(n / 32, n % 32, 2);
        const size_t heapModules = heapInUse();

        // 300000 / 64 = 4687 in integer division, and adding 1 gives 4688. The largest k, 299999,
        // then maps to module 63, so subscribers never reach a module index of 64 or more.
        const int perModule = kSubscribers / kModules + 1;
        for (int k = 0; k < kSubscribers; ++k)
            registry.findOrAddSubscriber(k / perModule, k % perModule);
        const size_t heapSubscribers = heapInUse();
        const size_t rss1 = residentBytes();

        // One subscriber in ten with directory data (names and address).
        for (int k = 0; k < kSubscribers; k += 10) {
            // editDirectory gives writable directory data for the record at position k; only every
            // tenth position gets names and an address.
            SubscriberDirectoryData &d = registry.subscriber(k).editDirectory();
            d.lastName = QStringLiteral("Иванов");
            d.firstName = QStringLiteral("Пётр");
            d.address = QStringLiteral("ул. Ленина, д. 1, кв. 1");
        }
        const size_t heapDirectory = heapInUse();

        std::printf("registry memory: %d modules, %d subscriber records\n", registry.count(), registry.subscriberCount());
        std::printf("  sizeof(TModulesCollectionItem) = %zu bytes, sizeof(TSubscrCollectionItem) = %zu bytes\n",
                    sizeof(TModulesCollectionItem), sizeof(TSubscrCollectionItem));
        std::printf("  heap, 64 modules:                 %8.2f MiB (%.1f KiB per module, image included)\n",
                    mib(heapModules - heap0), double(heapModules - heap0) / kModules / 1024.0);
        std::printf("  heap, 300,000 subscriber records: %8.2f MiB (%.1f bytes per record, index included)\n",
                    mib(heapSubscribers - heapModules), double(heapSubscribers - heapModules) / kSubscribers);
        std::printf("  heap, registry in all:            %8.2f MiB\n", mib(heapSubscribers - heap0));
        // The growth is clamped to zero when the resident set did not grow, including when
        // residentBytes returned 0 because statm could not be read.
        std::printf("  resident set growth:              %8.2f MiB\n", mib(rss1 > rss0 ? rss1 - rss0 : 0));
        std::printf("  heap, directory data for 1 in 10: %8.2f MiB more\n", mib(heapDirectory - heapSubscribers));
    }
    return 0;
}
