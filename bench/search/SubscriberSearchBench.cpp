// The subscriber search over 300,000 records (150 modules of 2,000 lines) looked up in a directory
// of a row for each of them (DATA/subscr.csv, loaded as the station loads it): the time of one press
// of "Поиск" when the hit is the last row or there is none, so that every row is walked, for each
// kind; and the next hit of a common name. Prints medians and the worst run; never fails on time.
//
//     SubscriberSearchBench [runs]

#include "../BenchSupport.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "subscribers/SubscrNamesTbl.h"
#include "subscribers/SubscriberSearch.h"
#include "subscribers/SubscriberTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Prints the wall and CPU medians and worst runs in milliseconds, followed by the row returned by
// the last run of the case.
void printTimes(const char *what, const std::vector<double> &wall, const std::vector<double> &cpu, int hit)
{
    std::printf("  %-46s %7.2f / %7.2f   %7.2f / %7.2f   hit row %d\n", what, bench::median(wall), bench::worst(wall),
                bench::median(cpu), bench::worst(cpu), hit);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The run count comes from the first argument and is at least 1; a non-numeric argument gives
    // 0 from toInt and so becomes 1. With no argument the default is 15.
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;
    constexpr int kServers = 5;
    constexpr int kModulesPerServer = 30;
    constexpr int kLines = 2000;
    constexpr int kModules = kServers * kModulesPerServer;

    QTemporaryDir dir;
    bench::writeDirectoryStation(dir.path(), kServers, kModulesPerServer, kLines);
    const QString loadBefore = bench::loadAverage();

    // The data module is created and the directory's loading is finished before initialize is
    // called. The bench exits with 1 unless initialize returns Ok.
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    station.directory().finishLoading();
    if (station.initialize() != Station::StartResult::Ok) {
        std::printf("station did not start\n");
        return 1;
    }
    ModuleRegistry &registry = station.modules();
    for (int n = 0; n < kModules; ++n) {
        const int m = registry.AddModule(n / kModulesPerServer, n % kModulesPerServer, 2);
        QStringList prefixes;
        for (int p = 0; p < 128; ++p)
            prefixes << QStringLiteral("%1%2").arg(2 + n % 7).arg(1000 + n * 20 + p / 8, 4, 10, QLatin1Char('0'));
        registry.module(m).prefixTable = prefixes;
        registry.module(m).dataState = 1;
    }
    // The outer loop runs over lines and the inner loop over modules, so records are created
    // interleaved across all 150 modules.
    for (int line = 0; line < kLines; ++line)
        for (int m = 0; m < kModules; ++m) {
            const int pos = registry.findOrAddSubscriber(m, line);
            TSubscrCollectionItem &s = registry.subscriber(pos);
            const int mixed = (line * 7919 + m * 104729) % kLines;
            s.prefixIndex = qint16((mixed / 100) % 128);
            s.tensUnits = qint16(mixed % 100);
        }
    SubscriberTable table(registry);
    // refresh must run before rowCount and positionAt are used, since the table's rows are built
    // from the registry only when it is refreshed.
    table.refresh();
    // The last row's subscriber gets a name of its own, changed in the record as the card does.
    const int lastRow = table.rowCount() - 1;
    // positionAt turns the last table row into a registry position, so the unique name lands on
    // the subscriber shown in that row.
    SubscriberDirectoryData &unique = registry.subscriber(table.positionAt(lastRow)).editDirectory();
    unique.lastName = QStringLiteral("Ёлкина");
    unique.firstName = QStringLiteral("Анна");
    unique.middleName = QStringLiteral("Сергеевна");
    std::printf("subscriber search: %d records, %d rows shown, load average %s\n", registry.subscriberCount(),
                table.rowCount(), qPrintable(loadBefore));
    std::printf("  %-46s %7s / %7s   %7s / %7s   (ms)\n", "", "wall", "worst", "cpu", "worst");

    struct Case {
        const char *what;
        SubscriberSearch::Query query;
        // from is the table row at which find starts searching.
        int from;
    };
    auto q = [](SubscriberSearch::Kind kind, const char *number, const char *last, const char *first, const char *middle,
                const char *address, bool whole) {
        SubscriberSearch::Query r;
        r.kind = kind;
        r.number = QString::fromUtf8(number);
        r.lastName = QString::fromUtf8(last);
        r.firstName = QString::fromUtf8(first);
        r.middleName = QString::fromUtf8(middle);
        r.address = QString::fromUtf8(address);
        r.wholeWord = whole;
        return r;
    };
    // The query is upper case and uses Е, while the stored name is "Ёлкина"; the whole-word case
    // gives all three name fields in lower case. The common-name case starts halfway through the
    // rows, at 150000.
    const std::vector<Case> cases{
        {"name, part, other case, last row", q(SubscriberSearch::ByName, "", "ЕЛКИН", "", "", "", false), 0},
        {"name, whole, three fields, last row", q(SubscriberSearch::ByName, "", "елкина", "анна", "сергеевна", "", true), 0},
        {"name, part, no hit", q(SubscriberSearch::ByName, "", "Зайцев", "", "", "", false), 0},
        {"name, part, next hit of a common name", q(SubscriberSearch::ByName, "", "смирнова", "", "", "", false), 150000},
        {"address, part, no hit", q(SubscriberSearch::ByAddress, "", "", "", "", "ул. Луговая", false), 0},
        {"number, whole, no hit", q(SubscriberSearch::ByNumber, "9999999", "", "", "", "", true), 0},
        {"number, part, no hit", q(SubscriberSearch::ByNumber, "99999", "", "", "", "", false), 0},
    };
    for (const Case &c : cases) {
        std::vector<double> wall, cpu;
        int hit = -1;
        for (int i = 0; i < runs; ++i) {
            const qint64 t0 = bench::monotonicNs();
            const double c0 = bench::threadCpuMs();
            // A new SubscriberSearch is built on every run, so the construction cost is included
            // in each timing. hit keeps the last run's row, and runs is at least 1, so hit is
            // always assigned.
            hit = SubscriberSearch(registry, c.query).find(table, c.from);
            // The CPU interval lies inside the wall interval: CPU time is read second at the start
            // and first at the end.
            cpu.push_back(bench::threadCpuMs() - c0);
            wall.push_back(double(bench::monotonicNs() - t0) / 1e6);
        }
        printTimes(c.what, wall, cpu, hit);
    }
    std::printf("load average after: %s\n", qPrintable(bench::loadAverage()));
    return 0;
}
