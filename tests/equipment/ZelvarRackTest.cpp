/*
 * Runs the zelvar-rack program, found through ZELVAR_BIN_DIR, as a separate process and checks its
 * standard error, standard output and exit code byte for byte. run_data lists rack files and the
 * expected results. run writes each file into the temporary directory unless its bytes are null,
 * then starts the program on that path and waits up to a minute. demoStationRackFiles reads the
 * demo station's zelvar.ini to find its servers file, collects each StativFile named there and
 * expects every one to exit 0 with output starting "count=". wrongArguments starts the program
 * with no argument and expects exit code 2 and empty output.
 */
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// zelvar-rack run as the technician runs it: its standard output, standard error and exit status.
class ZelvarRackTest : public QObject {
    Q_OBJECT

private:
    // One directory serves every row. Each row writes its own file named after its data tag, and
    // the files go away with the test object.
    QTemporaryDir dir_;

    // A missing data file stops the whole run through qFatal instead of failing only one row.
    static QByteArray data(const char *name)
    {
        QFile f(QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(name)));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing test data %s", name);
        return f.readAll();
    }

private Q_SLOTS:
    void run_data()
    {
        QTest::addColumn<QByteArray>("file"); // the rack file's bytes; null: no file at all
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("status");
        QTest::newRow("every block type") << data("every-block-type.xml") << data("every-block-type.expected") << QByteArray() << 0;
        // A rack with no blocks still prints the count and row count it ends with: count=1 and
        // rowCount=10.
        QTest::newRow("no blocks") << QByteArray("<stativ/>") << QByteArray("count=1 rowCount=10\n") << QByteArray() << 0;
        // A null QByteArray means no file is written, so the program gets a path that does not
        // exist.
        QTest::newRow("missing file") << QByteArray() << QByteArray() << QByteArray("File not found.\n") << 1;
        QTest::newRow("parse error") << QByteArray("<stativ><block></stativ>") << QByteArray()
                                     << QByteArray("End tag name \"stativ\" does not match start tag name \"block\"\n") << 1;
        QTest::newRow("no stativ") << QByteArray("<?xml version=\"1.0\"?>\r\n<rack/>") << QByteArray()
                                   << QByteArray("Node \"stativ\" not found\n") << 1;
        QTest::newRow("bad facil") << QByteArray("<stativ><block type=\"9\"><charge facil=\"G1\"/></block></stativ>")
                                   << QByteArray() << QString::fromUtf8("Значение \"G1\" не является шестнадцатеричным числом\n").toUtf8() << 1;
        // QByteArray("") is empty but not null, so a zero-byte file is written. This is how it
        // differs from "missing file".
        QTest::newRow("empty file") << QByteArray("") << QByteArray() << QByteArray("Unexpected end of data\n") << 1;
    }

    void run()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, status);
        // The data tag with spaces turned into hyphens names the file, for example "bad facil"
        // becomes "bad-facil.xml".
        const QString path = dir_.filePath(QStringLiteral("%1.xml").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        if (!file.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        const QString bin = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZELVAR_BIN_DIR"));
        QVERIFY2(!bin.isEmpty(), "ZELVAR_BIN_DIR is not set");
        QProcess p;
        p.start(bin + QStringLiteral("/zelvar-rack"), {path});
        QVERIFY(p.waitForFinished(60000));
        // The exit status is checked before anything else, so a crash is not mistaken for a
        // nonzero exit code.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.readAllStandardError(), err);
        QCOMPARE(p.readAllStandardOutput(), out);
        QCOMPARE(p.exitCode(), status);
    }

    void demoStationRackFiles()
    {
        // Every rack file the demo station's servers file names reads without error.
        const ProgramDir demo(QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZELVAR_SOURCE_DIR")) + QStringLiteral("/demo"));
        const IniFile zelvarIni = IniFile::load(demo.file(QStringLiteral("zelvar.ini")));
        // The servers file comes from ServersIniFile in [Options], defaulting to servers.ini.
        const IniFile servers = IniFile::load(demo.file(zelvarIni.readString(QStringLiteral("Options"), QStringLiteral("ServersIniFile"), QStringLiteral("servers.ini"))));
        QStringList files;
        for (const QString &section : servers.sections()) {
            const QString name = servers.readString(section, QStringLiteral("StativFile"));
            // Sections without a StativFile key are skipped.
            if (!name.isEmpty())
                files << demo.file(name);
        }
        if (files.isEmpty())
            QSKIP("the demo station names no rack file");
        for (const QString &file : files) {
            QProcess p;
            p.start(QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZELVAR_BIN_DIR")) + QStringLiteral("/zelvar-rack"), {file});
            QVERIFY(p.waitForFinished(60000));
            // On failure, the message shows the file and whatever the program wrote to standard
            // error.
            QVERIFY2(p.exitCode() == 0, qPrintable(file + QLatin1String(": ") + QString::fromUtf8(p.readAllStandardError())));
            QVERIFY(p.readAllStandardOutput().startsWith("count="));
        }
    }

    void wrongArguments()
    {
        QProcess p;
        p.start(QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZELVAR_BIN_DIR")) + QStringLiteral("/zelvar-rack"), {});
        QVERIFY(p.waitForFinished(60000));
        // Starting with no path is a usage error: exit code 2 and nothing on standard output.
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ZelvarRackTest)
#include "ZelvarRackTest.moc"
