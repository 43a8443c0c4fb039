// The subscriber table with 300,000 records (150 modules of 2,000 lines): the time of
// refreshSubscrTbl (sort, filter and the grid's rebuild) for each sort key, once for the table
// alone and once for the page with its grid on screen (offscreen platform), and the memory of the
// records and of the table's order. Prints figures; never fails.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "platform/CodePage.h"
#include "subscribers/SubscriberTable.h"
#include "subscribers/ui/SubscriberTableModel.h"
#include "subscribers/ui/SubscribersPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

size_t residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? size_t(fields[1].toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

double mib(size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

struct Timing {
    double min = 0, median = 0, max = 0;
};

template<class F>
Timing measure(int runs, F &&f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kModules = 150;
    constexpr int kLines = 2000;
    constexpr int kRuns = 7;

    QTemporaryDir dir;
    QString ini;
    for (int n = 0; n < kModules; ++n)
        ini += QStringLiteral("[%1:%2]\r\nName=АТС %3\r\n").arg(n / 32).arg(n % 32).arg(200 + n);
    QFile f(dir.filePath(QStringLiteral("modules.ini")));
    f.open(QIODevice::WriteOnly);
    f.write(CodePage::toCp1251(ini));
    f.close();

    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    if (station.initialize() != Station::StartResult::Ok) {
        std::printf("station did not start\n");
        return 1;
    }
    ModuleRegistry &registry = station.modules();
    for (int n = 0; n < kModules; ++n) {
        const int m = registry.AddModule(n / 32, n % 32, 2);
        QStringList prefixes;
        for (int p = 0; p < 128; ++p)
            prefixes << QStringLiteral("%1%2").arg(2 + n % 7).arg(1000 + n * 20 + p / 8, 4, 10, QLatin1Char('0'));
        registry.module(m).prefixTable = prefixes;
        registry.module(m).dataState = 1;
    }

    const size_t heap0 = heapInUse();
    const size_t rss0 = residentBytes();
    // Lines in an order that is neither number nor module order, as reads of several modules give.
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
    const size_t rssRecords = residentBytes();

    std::printf("subscriber table: %d modules, %d subscriber records\n", registry.count(), registry.subscriberCount());
    std::printf("  heap, records (list and line index): %8.2f MiB (%.1f bytes per record)\n",
                mib(heapRecords - heap0), double(heapRecords - heap0) / registry.subscriberCount());
    std::printf("  resident set growth, records:        %8.2f MiB\n", mib(rssRecords > rss0 ? rssRecords - rss0 : 0));

    {
        SubscriberTable table(registry);
        table.refresh();
        const size_t heapTable = heapInUse();
        std::printf("  heap, the table's order and rows:    %8.2f MiB\n", mib(heapTable - heapRecords));
        std::printf("table alone (sort and filter), ms over %d runs: min / median / max\n", kRuns);
        for (int key = 0; key < SubscriberTable::kSortKeyCount; ++key) {
            table.setSortKey(key);
            const Timing t = measure(kRuns, [&] { table.refresh(); });
            std::printf("  key %d: %7.1f / %7.1f / %7.1f\n", key, t.min, t.median, t.max);
        }
    }

    {
        SubscribersPage page(station);
        page.resize(1280, 760);
        page.show();
        QCoreApplication::processEvents();
        std::printf("refreshSubscrTbl of the page with its grid shown, ms over %d runs: min / median / max\n", kRuns);
        for (int key = 0; key < SubscriberTable::kSortKeyCount; ++key) {
            page.table().setSortKey(key);
            const Timing t = measure(kRuns, [&] {
                page.refreshSubscrTbl();
                page.sgdSubscrTbl()->viewport()->repaint();
            });
            std::printf("  key %d: %7.1f / %7.1f / %7.1f\n", key, t.min, t.median, t.max);
        }
        // The remembered subscriber at the end of the list is found again after the rebuild.
        page.selectRow(page.model()->rowCount() - 1);
        const Timing t = measure(kRuns, [&] { page.refreshSubscrTbl(); });
        std::printf("  key 4, selection on the last row: %7.1f / %7.1f / %7.1f\n", t.min, t.median, t.max);
        const size_t heapPage = heapInUse();
        std::printf("  heap, records and page together:  %8.2f MiB\n", mib(heapPage - heap0));
    }

    // One subscriber in ten with directory data (names and address).
    for (int pos = 0; pos < registry.subscriberCount(); pos += 10) {
        SubscriberDirectoryData &d = registry.subscriber(pos).editDirectory();
        d.lastName = QStringLiteral("Кузнецова");
        d.firstName = QStringLiteral("Мария");
        d.address = QStringLiteral("ул. Садовая, д. 12, кв. 34");
    }
    std::printf("  heap, records with names for 1 in 10: %8.2f MiB\n", mib(heapInUse() - heap0));
    return 0;
}
