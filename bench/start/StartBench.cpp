// The start of a large station, without windows: a servers file of 10,000 servers (each section
// with every key, a rack file for every hundredth) read into the server link, then 200 connection
// attempts; and a rack file just below the size limit parsed, then copied for every disconnect.
// Prints figures; never fails.

#include "app/Station.h"
#include "equipment/RackFile.h"
#include "equipment/RackFileCache.h"
#include "equipment/TStativ.h"
#include "link/ServerLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Failures to open or write the file are ignored.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Appends blocks until the text reaches atLeast bytes, then adds the closing tag, so the result is
// slightly longer than requested. Each block carries 20 charges; its row is n % 12 and its column
// is (n / 12) % 40, so positions repeat after 480 blocks, matching count and rowCount in the
// header.
QByteArray rackFile(qint64 atLeast)
{
    QByteArray text = "<stativ count='40' rowCount='12'>\r\n";
    int n = 0;
    while (text.size() < atLeast) {
        text += "<block row='" + QByteArray::number(n % 12) + "' col='" + QByteArray::number((n / 12) % 40)
            + "' type='9' numbL='" + QByteArray::number(n % 32) + "' numbR='-1'>";
        for (int c = 0; c < 20; ++c)
            text += "<charge num='" + QByteArray::number(c) + "' type='2' facil='" + QByteArray::number(c, 16) + "' status='0'/>";
        text += "</block>\r\n";
        ++n;
    }
    return text + "</stativ>\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    constexpr int kServers = 10000;

    writeFile(dir.filePath(QStringLiteral("zelvar.ini")), "[Options]\r\n");
    writeFile(dir.filePath(QStringLiteral("result.csv")), "");
    writeFile(dir.filePath(QStringLiteral("rack.xml")), rackFile(200 * 1024));
    QByteArray servers;
    for (int i = 0; i < kServers; ++i) {
        // Every section carries the same keys, with only pwd and TermId (i % 256) varying from
        // server to server.
        servers += "[Server " + QByteArray::number(i) + "]\r\nhost=127.0.0.1\r\nSysSocketPort=1\r\npwd=p" + QByteArray::number(i)
            + "\r\nTermId=" + QByteArray::number(i % 256) + "\r\nRetryCnt=3\r\nTimeout=600000\r\nActivityTimeout=600000\r\n"
            "ConnectOnStartup=0\r\nRunAutoConn=0\r\nDialEnbl=0\r\nDialName=\r\n";
        // Only the sections for i = 0, 100, …, 9900 reference rack.xml, which makes 100 sections.
        if (i % 100 == 0)
            servers += "StativFile=rack.xml\r\n";
    }
    writeFile(dir.filePath(QStringLiteral("servers.ini")), servers);

    QElapsedTimer t;
    t.start();
    const IniFile ini = IniFile::load(dir.filePath(QStringLiteral("servers.ini")));
    qint64 sum = 0;
    for (const QString &section : ini.sections())
        sum += ini.readString(section, QStringLiteral("DialName")).size() + ini.readString(section, QStringLiteral("pwd")).size();
    const qint64 iniMs = t.elapsed();

    t.restart();
    Station station{ProgramDir(dir.path())};
    station.createDataModule();
    // The result of initialize is not checked here, unlike in the other benches.
    station.initialize();
    const qint64 initMs = t.elapsed();
    t.restart();
    // The server link is created and timed separately from the station's start.
    station.createLink();
    const qint64 linkMs = t.elapsed();
    t.restart();
    for (int i = 0; i < 200; ++i)
        station.link().ConnectToServer(i * (kServers / 200));
    const qint64 connectMs = t.elapsed();
    std::printf("servers file of %d servers (%.1f MiB): read and every section looked up %lld ms (%lld)\n", kServers,
                double(servers.size()) / 1048576.0, iniMs, sum);
    std::printf("station: data module and settings %lld ms, server link with %d servers %lld ms, 200 connects %lld ms\n",
                initMs, station.link().serverCount(), linkMs, connectMs);
    // These counters show how many times the servers file was read and rack files were parsed
    // during the start and the connection attempts.
    std::printf("servers file reads: %d; rack file parses: %d\n", station.link().serversFileReads(),
                station.link().rackFileParses());
    station.close();

    // A rack file just below the limit: parsed once, then a copy per disconnect.
    const QString big = dir.filePath(QStringLiteral("big.xml"));
    // rackFile overshoots its target by less than one block plus the closing tag, so the file
    // stays below kMaxFileSize.
    writeFile(big, rackFile(RackFile::kMaxFileSize - 64 * 1024));
    RackFileCache cache;
    t.restart();
    // The first load of the path is timed as the parse; the ten loads of the same path that follow
    // are timed apart from it.
    RackFileCache::Result r = cache.load(big, 0);
    const qint64 parseMs = t.elapsed();
    t.restart();
    for (int i = 0; i < 10; ++i)
        r = cache.load(big, 0);
    const qint64 copyMs = t.elapsed();
    t.restart();
    int found = 0;
    // Each pass visits all 40 × 12 = 480 cells, so found reaches at most 48000 over the 100
    // passes.
    for (int pass = 0; pass < 100; ++pass)
        for (int col = 0; col < r.rack->count; ++col)
            for (int row = 0; row < r.rack->rowCount; ++row)
                found += r.rack->FindBlock(row, col) != nullptr;
    const qint64 cellsMs = t.elapsed();
    std::printf("rack file of %.1f MiB, %zu blocks: parse %lld ms, 10 copies %lld ms, 100 passes over the %d cells %lld ms (%d found)\n",
                double(QFileInfo(big).size()) / 1048576.0, r.rack->blocks.size(), parseMs, copyMs,
                r.rack->count * r.rack->rowCount, cellsMs, found);
    return 0;
}
