// The subscriber table with 300,000 records (150 modules of 2,000 lines) and a subscriber directory
// of a row for each of them (DATA/subscr.csv, loaded as the station loads it): the memory of the
// directory and of the records looked up in it, and the time of refreshSubscrTbl (sort, filter and
// the grid's rebuild) for every sort key, for the table alone and for the page with its grid shown
// (offscreen platform), once with ordinary prefixes and once with one odd prefix character (as a
// modules.dat restored from another machine can bring). Prints medians and the worst run; never
// fails on time.
//
//     SubscriberTableBench [runs]

#include "../BenchSupport.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "subscribers/SubscrNamesTbl.h"
#include "subscribers/SubscriberTable.h"
#include "subscribers/ui/SubscriberTableModel.h"
#include "subscribers/ui/SubscribersPage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QFileInfo>
#include <QTemporaryDir>
#include <malloc.h>

namespace {

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double mib(size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Wall time and the thread's CPU time of each run, in milliseconds.
struct Times {
    std::vector<double> wall, cpu;
};

template<class F>
Times measure(int runs, F &&f)
{
    Times t;
    for (int i = 0; i < runs; ++i) {
        const qint64 t0 = bench::monotonicNs();
        const double c0 = bench::threadCpuMs();
        f();
        t.cpu.push_back(bench::threadCpuMs() - c0);
        t.wall.push_back(double(bench::monotonicNs() - t0) / 1e6);
    }
    return t;
}

void print(const char *what, const Times &t)
{
    std::printf("  %-34s %7.1f / %7.1f   %7.1f / %7.1f\n", what, bench::median(t.wall), bench::worst(t.wall),
                bench::median(t.cpu), bench::worst(t.cpu));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 9;
    constexpr int kServers = 5;
    constexpr int kModulesPerServer = 30;
    constexpr int kLines = 2000;
    constexpr int kModules = kServers * kModulesPerServer;

    QTemporaryDir dir;
    bench::writeDirectoryStation(dir.path(), kServers, kModulesPerServer, kLines);
    const QString loadBefore = bench::loadAverage();

    const size_t heapStart = heapInUse();
    Station station{ProgramDir(dir.path())};
    const qint64 t0 = bench::monotonicNs();
    const double c0 = bench::processCpuMs();
    station.createDataModule();
    station.directory().finishLoading();
    const double loadMs = double(bench::monotonicNs() - t0) / 1e6;
    const double loadCpuMs = bench::processCpuMs() - c0;
    if (station.initialize() != Station::StartResult::Ok) {
        std::printf("station did not start\n");
        return 1;
    }
    std::printf("directory: %d rows, %.1f MB file, read in %.0f ms (%.0f ms of CPU, on a thread of its own), %s\n",
                station.directory().rowCount(), double(QFileInfo(dir.filePath(QStringLiteral("DATA/subscr.csv"))).size()) / 1e6, loadMs, loadCpuMs,
                station.directory().readCompletely() ? "read whole" : qPrintable(station.directory().readProblem()));
    ModuleRegistry &registry = station.modules();
    for (int n = 0; n < kModules; ++n) {
        const int m = registry.AddModule(n / kModulesPerServer, n % kModulesPerServer, 2);
        QStringList prefixes;
        for (int p = 0; p < 128; ++p)
            prefixes << QStringLiteral("%1%2").arg(2 + n % 7).arg(1000 + n * 20 + p / 8, 4, 10, QLatin1Char('0'));
        registry.module(m).prefixTable = prefixes;
        registry.module(m).dataState = 1;
    }
    const size_t heap0 = heapInUse();
    std::printf("  heap, station with the directory loaded: %8.2f MiB\n", mib(heap0 - heapStart));

    // Lines in an order that is neither number nor module order, as reads of several modules give;
    // every record is looked up in the directory as it is created.
    for (int line = 0; line < kLines; ++line) {
        for (int m = 0; m < kModules; ++m) {
            const int pos = registry.findOrAddSubscriber(m, line);
            TSubscrCollectionItem &s = registry.subscriber(pos);
            const int mixed = (line * 7919 + m * 104729) % kLines;
            s.prefixIndex = qint16(mixed % 23 == 0 ? 255 : (mixed / 100) % 128);
            s.tensUnits = qint16(mixed % 100);
            s.cliCategory = quint8(mixed % 10);
            s.classOfService = qint16(mixed % 24);
            s.equipped = mixed % 23 != 0;
            s.lineBoardType = quint8(1 + line % 4);
        }
    }
    const size_t heapRecords = heapInUse();
    int named = 0;
    for (int pos = 0; pos < registry.subscriberCount(); pos += 1000)
        named += !registry.subscriber(pos).directory().lastName.isEmpty();
    std::printf("subscriber table: %d modules, %d subscriber records (%d of every %d sampled have their names)\n",
                registry.count(), registry.subscriberCount(), named, registry.subscriberCount() / 1000);
    std::printf("  sizeof(TSubscrCollectionItem) %zu bytes\n", sizeof(TSubscrCollectionItem));
    std::printf("  heap, records looked up in the directory (list, line index): %8.2f MiB, %.1f bytes per record (target at most 120)\n",
                mib(heapRecords - heap0), double(heapRecords - heap0) / registry.subscriberCount());

    std::vector<double> all, allCpu;
    for (const bool odd : {false, true}) {
        if (odd) {
            // One prefix of one module with a character beyond one byte, and one with FFh.
            registry.module(17).prefixTable[5] = QStringLiteral("2Я34");
            registry.module(42).prefixTable[9] = QString(QChar(0xFF)) + QStringLiteral("12");
        }
        std::printf("\n%s prefixes\n", odd ? "with odd" : "ordinary");
        {
            SubscriberTable table(registry);
            table.refresh();
            std::printf("table alone (sort and filter), ms over %d runs: wall median / worst, CPU median / worst\n", runs);
            for (int key = 0; key < SubscriberTable::kSortKeyCount; ++key) {
                table.setSortKey(key);
                print(qPrintable(QStringLiteral("key %1").arg(key)), measure(runs, [&] { table.refresh(); }));
            }
        }
        SubscribersPage page(station);
        page.resize(1280, 760);
        page.show();
        QCoreApplication::processEvents();
        std::printf("refreshSubscrTbl of the page with its grid shown, ms over %d runs: wall median / worst, CPU median / worst\n",
                    runs);
        auto keep = [&](const Times &t) {
            all.insert(all.end(), t.wall.begin(), t.wall.end());
            allCpu.insert(allCpu.end(), t.cpu.begin(), t.cpu.end());
            return t;
        };
        for (int key = 0; key < SubscriberTable::kSortKeyCount; ++key) {
            page.table().setSortKey(key);
            print(qPrintable(QStringLiteral("key %1").arg(key)), keep(measure(runs, [&] {
                      page.refreshSubscrTbl();
                      page.sgdSubscrTbl()->viewport()->repaint();
                  })));
        }
        // The remembered subscriber at the end of the list is found again after the rebuild.
        page.selectRow(page.model()->rowCount() - 1);
        print("key 4, selection on the last row", keep(measure(runs, [&] { page.refreshSubscrTbl(); })));
    }
    std::printf("\nrefreshSubscrTbl, worst run of all keys and data: %.1f ms wall, %.1f ms CPU (target at most 100); "
                "load average %s before, %s after\n",
                bench::worst(all), bench::worst(allCpu), qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    return 0;
}
