// The simulator as a process: what it prints when ready, how it refuses a bad description, how it
// ends, and the station directory that SimProcess writes for the program's tests.

#include "support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

class SimProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void announcesPortsWhenReady();
    void badDescription_data();
    void badDescription();
    void busyFixedPort();
    void endsOnSignalAndOnStdinEof();
    void writesStation();
    void stationNeedsOneSalt();
    void demoFilesAgree();

private:
    // Runs zelvar-sim on a description text; returns its exit code and standard error.
    static std::pair<int, QString> runOnce(const QByteArray &description, const QStringList &args = {});
};

// The temporary directory and its description file last until this returns, which is only after
// the child has ended or been killed, so the simulator never loses its file while reading it.
std::pair<int, QString> SimProcessTest::runOnce(const QByteArray &description, const QStringList &args)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("exchange.json")));
    // The -1 results stand apart from any real exit code, so a failure here never passes for the
    // simulator's own 1 or 2.
    if (!f.open(QIODevice::WriteOnly))
        return {-1, QStringLiteral("cannot write the description")};
    f.write(description);
    f.close();
    QProcess p;
    p.start(SimProcess::programPath(), QStringList{QStringLiteral("--exchange"), f.fileName()} + args);
    // Waits at most 30 s; on timeout the child is killed and then waited for again so it is reaped
    // before the directory goes.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QStringLiteral("did not end")};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// Two servers must each announce their own nonzero system port plus a control port, and the
// control channel must count them.
void SimProcessTest::announcesPortsWhenReady()
{
    QJsonObject exchange = SimProcess::defaultExchange();
    QJsonArray servers = exchange.value(QStringLiteral("servers")).toArray();
    // The second server is given only a name, so every other setting of it comes from the
    // simulator's defaults.
    servers.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Второй")}});
    exchange.insert(QStringLiteral("servers"), servers);
    SimProcess sim(exchange);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QCOMPARE(sim.serverCount(), 2);
    QVERIFY(sim.sysPort(0) != 0);
    QVERIFY(sim.sysPort(1) != 0);
    QVERIFY(sim.sysPort(0) != sim.sysPort(1));
    QVERIFY(sim.controlPort() != 0);
    QCOMPARE(sim.command(QStringLiteral("servers")), QStringLiteral("ok 2"));
    // The announced system port is really the server's: its system echo answers there.
    QUdpSocket s;
    // Binding to port 0 takes any free local port, giving the echo reply an address to come back
    // to.
    QVERIFY(s.bind(QHostAddress::LocalHost, 0));
    // The request is 20 fixed leading bytes followed by the payload "hi", and the check below
    // skips the reply's first 20 bytes and expects exactly that payload back.
    const QByteArray echo = QByteArray::fromHex("1d01" "0000" "0000" "0000" "00000000" "00000000" "00000000") + "hi";
    s.writeDatagram(echo, QHostAddress::LocalHost, sim.sysPort(1));
    QVERIFY(s.waitForReadyRead(15000));
    QCOMPARE(s.receiveDatagram().data().mid(20), QByteArray("hi"));
}

// Each row pairs a faulty description with a word that must appear in the simulator's standard
// error; the failures cover syntax, empty server lists, duplicate or out-of-range module numbers,
// unknown names, dangling relays, memory that overruns the module, and a refusing acceptance
// status.
void SimProcessTest::badDescription_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("not JSON") << QByteArray("{ servers: ") << QStringLiteral("not JSON");
    QTest::newRow("no servers") << QByteArray(R"({"servers": []})") << QStringLiteral("servers");
    QTest::newRow("module twice")
        << QByteArray(R"({"servers": [{"modules": [{"number": 1}, {"number": 1}]}]})") << QStringLiteral("given twice");
    QTest::newRow("module number 64") << QByteArray(R"({"servers": [{"modules": [{"number": 64}]}]})")
                                      << QStringLiteral("number");
    QTest::newRow("unknown kind") << QByteArray(R"({"servers": [{"modules": [{"number": 1, "kind": "fast"}]}]})")
                                  << QStringLiteral("module kind");
    QTest::newRow("unknown state") << QByteArray(R"({"servers": [{"modules": [{"number": 1, "main": "asleep"}]}]})")
                                   << QStringLiteral("machine state");
    QTest::newRow("relay through a missing module")
        << QByteArray(R"({"servers": [{"modules": [{"number": 1, "through": 9, "napr": 1}]}]})")
        << QStringLiteral("through");
    QTest::newRow("memory beyond the module")
        << QByteArray(R"({"servers": [{"modules": [{"number": 1, "memory": [{"address": "0xFFFF", "hex": "00112233"}]}]}]})")
        << QStringLiteral("does not fit");
    QTest::newRow("memory entry without bytes")
        << QByteArray(R"({"servers": [{"modules": [{"number": 1, "memory": [{"address": 16}]}]}]})")
        << QStringLiteral("exactly one");
    QTest::newRow("unknown model")
        << QByteArray(R"({"servers": [{"modules": [{"number": 1, "model": "mtx999"}]}]})") << QStringLiteral("model");
    QTest::newRow("acceptance status that refuses")
        << QByteArray(R"({"servers": [{"acceptStatus": 5}]})") << QStringLiteral("acceptStatus");
}

// Every row must end with exit code 2, the code kept for a rejected description, and the stderr
// text is printed when the word is missing.
void SimProcessTest::badDescription()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, complaint);
    const auto [code, err] = runOnce(description);
    QCOMPARE(code, 2);
    QVERIFY2(err.contains(complaint), qPrintable(err));
}

// A port that cannot be bound must give exit code 1, not the 2 of a bad description, and say
// "cannot bind".
void SimProcessTest::busyFixedPort()
{
    // This socket stays bound for the whole test, so the port it got is really taken when the
    // simulator asks for it.
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::LocalHost, 0));
    const QByteArray description =
        QStringLiteral(R"({"servers": [{"sysPort": %1}]})").arg(taken.localPort()).toUtf8();
    const auto [code, err] = runOnce(description);
    QCOMPARE(code, 1);
    QVERIFY2(err.contains(QLatin1String("cannot bind")), qPrintable(err));
}

// Runs the simulator twice on a minimal one-server description: once ended by terminate(), which
// on Unix sends SIGTERM, and once by closing its standard input; both must be a normal exit with
// code 0.
void SimProcessTest::endsOnSignalAndOnStdinEof()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("exchange.json")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"servers": [{}]})");
    f.close();
    for (const bool bySignal : {true, false}) {
        QProcess p;
        p.start(SimProcess::programPath(), {QStringLiteral("--exchange"), f.fileName(), QStringLiteral("--exit-on-stdin-eof")});
        QVERIFY(p.waitForStarted(30000));
        // Polls standard output in 1 s steps until a chunk holds "ready" or the process stops, so
        // the ending is asked of a running simulator and not one still starting up.
        while (!p.readAllStandardOutput().contains("ready") && p.state() == QProcess::Running)
            p.waitForReadyRead(1000);
        if (bySignal)
            p.terminate();
        else
            p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
}

// Writes a station directory for the default exchange and checks the three ini files line by line,
// each line ending in CR LF.
void SimProcessTest::writesStation()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir station;
    SimProcess::StationOptions options;
    // These options show where each setting lands: timeoutMs becomes Timeout=250 and serverKeys
    // entries go to servers.ini, while options entries such as Reconnect go under [Options] in
    // zelvar.ini.
    options.timeoutMs = 250;
    options.connectOnStartup = true;
    options.options.insert(QStringLiteral("Reconnect"), QStringLiteral("1"));
    options.serverKeys.insert(QStringLiteral("RetryCnt"), QStringLiteral("2"));
    QVERIFY2(sim.writeStation(station.path(), options), qPrintable(sim.errorString()));

    // A file that is missing or unreadable reads as empty bytes, so the checks below fail instead
    // of crashing.
    auto read = [&](const char *name) {
        QFile f(station.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray servers = read("servers.ini");
    // Windows-1251 bytes of "[Тестовый сервер]", CR LF line ends, no bare LF.
    QVERIFY(servers.startsWith(QByteArray::fromHex("5bd2e5f1f2eee2fbe920f1e5f0e2e5f05d0d0a")));
    QCOMPARE(servers.count('\n'), servers.count("\r\n"));
    const QString s = QStringDecoder("windows-1251").decode(servers);
    // ActivityTimeout=2000 and DialEnbl=0 are not set above, so they must come from writeStation's
    // own defaults.
    for (const QString &line : {QStringLiteral("host=127.0.0.1"), QStringLiteral("SysSocketPort=%1").arg(sim.sysPort(0)),
                                QStringLiteral("pwd=test-pass"), QStringLiteral("TermId=1"), QStringLiteral("RetryCnt=2"),
                                QStringLiteral("Timeout=250"), QStringLiteral("ActivityTimeout=2000"),
                                QStringLiteral("ConnectOnStartup=1"), QStringLiteral("DialEnbl=0")})
        QVERIFY2(s.contains(line + QStringLiteral("\r\n")), qPrintable(line));
    // The password file part is readable by its owner only.
    QCOMPARE(QFile::permissions(station.filePath(QStringLiteral("servers.ini")))
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    const QString zelvar = QStringDecoder("windows-1251").decode(read("zelvar.ini"));
    QVERIFY(zelvar.startsWith(QStringLiteral("[Options]\r\n")));
    for (const QString &line : {QStringLiteral("LinkSalt=ZELVAR01"), QStringLiteral("ServersIniFile=servers.ini"),
                                QStringLiteral("ModulesIniFile=modules.ini"), QStringLiteral("Reconnect=1"),
                                QStringLiteral("Sounds=0"), QStringLiteral("OneCopy=0")})
        QVERIFY2(zelvar.contains(line + QStringLiteral("\r\n")), qPrintable(line));

    const QString modules = QStringDecoder("windows-1251").decode(read("modules.ini"));
    // Module sections are named "server index:module number", so [0:3] is module 3 of the first
    // server.
    QVERIFY2(modules.contains(QStringLiteral("[0:1]\r\nName=МТХ тест\r\n")), qPrintable(modules));
    QVERIFY2(modules.contains(QStringLiteral("[0:3]\r\nName=ЛБР тест\r\nBaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n")),
             qPrintable(modules));
}

// zelvar.ini holds a single LinkSalt, so an exchange whose servers use two salts (the default one
// and "OTHER-01") must be refused by writeStation.
void SimProcessTest::stationNeedsOneSalt()
{
    QJsonObject exchange = SimProcess::defaultExchange();
    QJsonArray servers = exchange.value(QStringLiteral("servers")).toArray();
    servers.append(QJsonObject{{QStringLiteral("salt"), QStringLiteral("OTHER-01")}});
    exchange.insert(QStringLiteral("servers"), servers);
    SimProcess sim(exchange);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir station;
    // The refusal comes before any file is written: the error names the salt and servers.ini does
    // not exist.
    QVERIFY(!sim.writeStation(station.path()));
    QVERIFY(sim.errorString().contains(QLatin1String("salt")));
    QVERIFY(!QFile::exists(station.filePath(QStringLiteral("servers.ini"))));
}

// The demo's three files describe one exchange: the station's servers and modules files must name
// the simulated servers and modules as demo/exchange.json does, and the simulator must take it.
void SimProcessTest::demoFilesAgree()
{
    const QDir demo(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/demo"));
    // Parses an ini file into section, key and value; text before the first section is filed under
    // the empty section name.
    auto readIni = [&](const char *name) {
        // section -> key -> value, from a Windows-1251 file with CR LF line ends
        QMap<QString, QMap<QString, QString>> out;
        QFile f(demo.filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray bytes = f.readAll();
        // A file that mixes bare LF with CR LF comes back as one fake "bare LF" section, so the
        // size comparisons below fail for it.
        if (bytes.count('\n') != bytes.count("\r\n"))
            return QMap<QString, QMap<QString, QString>>{{QStringLiteral("bare LF"), {}}};
        QString section;
        const QString text = QStringDecoder("windows-1251").decode(bytes);
        for (const QString &line : text.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                section = line.mid(1, line.size() - 2);
                out[section];
            } else if (line.contains(QLatin1Char('=')))
                out[section].insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        }
        return out;
    };
    QFile f(demo.filePath(QStringLiteral("exchange.json")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QJsonObject exchange = QJsonDocument::fromJson(f.readAll()).object();
    const auto servers = readIni("servers.ini");
    const auto modules = readIni("modules.ini");
    const auto zelvar = readIni("zelvar.ini");
    // The demo's single station salt must equal the exchange's top-level "salt".
    QCOMPARE(zelvar.value(QStringLiteral("Options")).value(QStringLiteral("LinkSalt")),
             exchange.value(QStringLiteral("salt")).toString());

    QJsonArray serverList = exchange.value(QStringLiteral("servers")).toArray();
    // Sections in servers.ini correspond one to one with the exchange's servers, each looked up by
    // the server's name.
    QCOMPARE(servers.size(), serverList.size());
    int expectedModules = 0;
    for (int i = 0; i < serverList.size(); ++i) {
        const QJsonObject s = serverList[i].toObject();
        const auto keys = servers.value(s.value(QStringLiteral("name")).toString());
        QCOMPARE(keys.value(QStringLiteral("host")), QStringLiteral("127.0.0.1"));
        QCOMPARE(keys.value(QStringLiteral("SysSocketPort")), QString::number(s.value(QStringLiteral("sysPort")).toInt()));
        QCOMPARE(keys.value(QStringLiteral("pwd")), s.value(QStringLiteral("password")).toString());
        QCOMPARE(keys.value(QStringLiteral("TermId")), QString::number(s.value(QStringLiteral("termId")).toInt()));
        for (const QJsonValue mv : s.value(QStringLiteral("modules")).toArray()) {
            const QJsonObject m = mv.toObject();
            // Server index i and module number build the section name, so module 4 of server 0 is
            // looked for as "0:4".
            const QString section = QStringLiteral("%1:%2").arg(i).arg(m.value(QStringLiteral("number")).toInt());
            QVERIFY2(modules.contains(section), qPrintable(section));
            QCOMPARE(modules.value(section).value(QStringLiteral("Name")), m.value(QStringLiteral("name")).toString());
            const QJsonObject ini = m.value(QStringLiteral("ini")).toObject();
            for (auto it = ini.constBegin(); it != ini.constEnd(); ++it)
                QCOMPARE(modules.value(section).value(it.key()), it.value().isString() ? it.value().toString()
                                                                                      : QString::number(it.value().toInt()));
            ++expectedModules;
        }
        QJsonObject anyPort = s; // the demo's fixed ports may be in use by a running demo
        anyPort.insert(QStringLiteral("sysPort"), 0);
        serverList[i] = anyPort;
    }
    // modules.ini may hold no section beyond those the exchange describes.
    QCOMPARE(modules.size(), expectedModules);
    exchange.insert(QStringLiteral("servers"), serverList);
    SimProcess sim(exchange);
    // The simulator is started on the demo exchange with every system port set to 0, so it takes
    // free ports and still reads every other setting of the demo.
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The LBR8 module's region: the digits of its first prefix, 532.
    QCOMPARE(sim.command(QStringLiteral("mem 0 4 0x1208 4")), QStringLiteral("ok 05030200"));
    // The reply's fifth space-separated field must be "number=53210".
    QCOMPARE(sim.command(QStringLiteral("lbr8-line 0 4 0")).section(u' ', 4, 4), QStringLiteral("number=53210"));
}

QTEST_GUILESS_MAIN(SimProcessTest)
#include "SimProcessTest.moc"
