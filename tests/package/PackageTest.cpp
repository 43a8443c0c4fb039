/*
 * Checks the Debian package the way it is installed and used: initTestCase builds it with CPack or
 * takes the one named by $ZELVAR_PACKAGE, extracts it with dpkg-deb into a temporary root and
 * records its sorted file list, version and program names. Every later test reads that shared
 * state. Some only inspect the package: its control fields, exact file list, desktop files and
 * icons. Others run the extracted programs and compare their output or the files they write with
 * what the test's own linked RackFile and PasswordFile code produce.
 */
#include "access/PasswordFile.h"
#include "equipment/RackFile.h"
#include "equipment/TStativ.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The Debian package: made by CPack from this build tree (or the one named by $ZELVAR_PACKAGE),
// extracted with dpkg-deb as dpkg would install it, and checked as an operator would use it: its
// control fields, its file list, its desktop files and icons, and its programs run from where the
// package puts them.
class PackageTest : public QObject {
    Q_OBJECT

private:
    // Holds the package, its extracted tree and the writable copies; all are removed with the test
    // object.
    QTemporaryDir work_;
    QString deb_;
    QString root_;        // the extracted package
    // Sorted, so fileList can compare it whole against a sorted expected list.
    QStringList files_;   // every file of the package, relative to root_
    QString version_;
    // Comma-separated names from $ZELVAR_PACKAGE_PROGRAMS; empty items are dropped.
    QStringList programs_;

    static QString env(const char *name) { return QProcessEnvironment::systemEnvironment().value(QLatin1String(name)); }

    struct Run {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    // Waits up to 240000 ms (four minutes); a program still running then is killed and reported
    // with status -1. A crash also gives -1, so status 0 always means a normal exit with code 0.
    // An empty environment leaves the child with the inherited one.
    static Run run(const QString &program, const QStringList &args, const QProcessEnvironment &environment = {})
    {
        QProcess p;
        if (!environment.isEmpty())
            p.setProcessEnvironment(environment);
        p.start(program, args);
        Run r;
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished();
            r.err = "did not finish: " + program.toUtf8();
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // Maps a path inside the package to the extracted tree, e.g. "usr/bin/zelvar" to root_ +
    // "/usr/bin/zelvar".
    QString installed(const QString &path) const { return root_ + u'/' + path; }

    // A copy of the example station where the programs may write.
    QString copyExampleStation(const QString &name) const
    {
        const QString from = installed(QStringLiteral("usr/share/doc/zelvar/examples/demo"));
        const QString to = work_.filePath(name);
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Keeps the layout below the example, e.g. from + "/DATA/subscr.csv" becomes to +
            // "/DATA/subscr.csv"; mkpath creates DATA first.
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
            // Owner read and write, so the programs can rewrite the copies whatever mode the
            // package gave them.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        return to;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        version_ = env("ZELVAR_PACKAGE_VERSION");
        programs_ = env("ZELVAR_PACKAGE_PROGRAMS").split(u',', Qt::SkipEmptyParts);
        QVERIFY2(!version_.isEmpty() && !programs_.isEmpty(), "the package's version and programs are not set");

        deb_ = env("ZELVAR_PACKAGE");
        if (deb_.isEmpty()) {
            // Made from the build tree as scripts/package makes it (nothing is compiled here: the
            // programs are built already).
            const QString out = work_.filePath(QStringLiteral("out"));
            const Run r = run(QStringLiteral("cpack"), {QStringLiteral("--config"), env("ZELVAR_CPACK_CONFIG"),
                                                        QStringLiteral("-B"), out});
            QVERIFY2(r.status == 0, (r.out + r.err).constData());
            const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
            // Exactly one package must come out; more would leave deb_ ambiguous.
            QCOMPARE(debs.size(), 1);
            deb_ = out + u'/' + debs.first();
        }
        QVERIFY2(QFileInfo::exists(deb_), qPrintable(deb_));
        root_ = work_.filePath(QStringLiteral("root"));
        // Unpacks the files only; no maintainer scripts run and nothing is installed on the host.
        const Run x = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root_});
        QVERIFY2(x.status == 0, x.err.constData());
        QDirIterator it(root_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Strips root_ and its slash, leaving paths such as "usr/bin/zelvar"; hidden files are
        // listed too, so a stray dotfile fails fileList.
        while (it.hasNext())
            files_ << it.next().mid(root_.size() + 1);
        files_.sort();
        QVERIFY(!files_.isEmpty());
    }

    void controlFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");   // a regular expression the value must match whole
        QTest::newRow("name") << QStringLiteral("Package") << QStringLiteral("zelvar");
        // Escaped, so the dots of the version match only dots.
        QTest::newRow("version: the programs' version") << QStringLiteral("Version") << QRegularExpression::escape(env("ZELVAR_PACKAGE_VERSION"));
        QTest::newRow("architecture") << QStringLiteral("Architecture") << QStringLiteral("[a-z0-9]+");
        // dpkg-shlibdeps found the libraries the programs link.
        QTest::newRow("libraries") << QStringLiteral("Depends")
                                   << QStringLiteral(".*libc6 \\(>= [^)]+\\).*libqt6core6 \\(>= [^)]+\\).*libqt6widgets6.*");
        QTest::newRow("status database driver") << QStringLiteral("Recommends") << QStringLiteral("libqt6sql6-odbc");
        QTest::newRow("maintainer") << QStringLiteral("Maintainer") << QStringLiteral(".+ <.+@.+>");
    }

    void controlFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const Run r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, field});
        QCOMPARE(r.status, 0);
        const QString value = QString::fromUtf8(r.out).trimmed();
        // The anchored pattern must match the whole trimmed value, so Recommends must be exactly
        // libqt6sql6-odbc with nothing added.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected)).match(value).hasMatch(),
                 qPrintable(field + QLatin1String(": ") + value));
    }

    void fileList()
    {
        QStringList expected;
        for (const QString &p : std::as_const(programs_))
            expected << QStringLiteral("usr/bin/") + p;
        // Only zelvar, and panoral when it is packaged, get a desktop file and icons; other
        // programs get just their usr/bin entry.
        const QStringList desktopPrograms = programs_.contains(QLatin1String("panoral"))
                                                ? QStringList{QStringLiteral("zelvar"), QStringLiteral("panoral")}
                                                : QStringList{QStringLiteral("zelvar")};
        for (const QString &p : desktopPrograms) {
            expected << QStringLiteral("usr/share/applications/%1.desktop").arg(p);
            for (const int size : {32, 48, 64, 128, 256})
                expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(p);
        }
        const QString source = env("ZELVAR_SOURCE_DIR");
        for (const QString &lng : QDir(source + QStringLiteral("/lang")).entryList(QDir::Files))
            expected << QStringLiteral("usr/share/zelvar/") + lng;
        // The guide beside the language files, where a station without its own finds it.
        QDirIterator help(source + QStringLiteral("/help"), QDir::Files, QDirIterator::Subdirectories);
        while (help.hasNext())
            expected << QStringLiteral("usr/share/zelvar/") + help.next().mid(source.size() + 6);
        // Fails early if the guide is missing from the help directory, before the long list
        // comparison hides why.
        QVERIFY(expected.contains(QStringLiteral("usr/share/zelvar/zelvar.html")));
        for (const char *f : {"zelvar.ini", "servers.ini", "modules.ini", "Stativ1.xml", "Stativ2.xml", "zelvar.psw",
                              "exchange.json", "DATA/subscr.csv", "README", "result.csv", "talkcodes.csv", "mail.ini"})
            expected << QStringLiteral("usr/share/doc/zelvar/examples/demo/") + QLatin1String(f);
        expected << QStringLiteral("usr/share/doc/zelvar/zelvar-sim.md");
        expected.sort();
        // Any extra or missing file fails here, not just a missing one.
        QCOMPARE(files_, expected);

        for (const QString &p : std::as_const(programs_))
            QVERIFY2(QFileInfo(installed(QStringLiteral("usr/bin/") + p)).isExecutable(), qPrintable(p));
    }

    void desktopFiles()
    {
        const QStringList desktop = files_.filter(QRegularExpression(QStringLiteral("^usr/share/applications/")));
        QVERIFY(!desktop.isEmpty());
        for (const QString &file : desktop) {
            const Run v = run(QStringLiteral("desktop-file-validate"), {installed(file)});
            // desktop-file-validate must exit 0 and print nothing to standard output.
            QVERIFY2(v.status == 0 && v.out.trimmed().isEmpty(), qPrintable(file + QLatin1String(": ") + QString::fromUtf8(v.out + v.err)));
            QFile f(installed(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            // "zelvar.desktop" gives "zelvar", the name its Exec, Icon, program and icons must
            // share.
            const QString program = QFileInfo(file).completeBaseName();
            // It starts the packaged program and shows its icon, drawn at every size it names.
            QVERIFY2(text.contains(QStringLiteral("\nExec=") + program + u'\n'), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("\nIcon=") + program + u'\n'), qPrintable(text));
            QVERIFY(files_.contains(QStringLiteral("usr/bin/") + program));
            for (const int size : {32, 48, 64, 128, 256}) {
                const QImage icon(installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(program)));
                // A missing or unreadable icon loads as a null image of size 0x0 and fails here.
                QCOMPARE(icon.size(), QSize(size, size));
                QVERIFY(icon.hasAlphaChannel());
            }
        }
    }

    void versions()
    {
        // Every program answers --version with the package's version, without a display.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // With no display variables left, a program that needed a GUI platform for --version would
        // fail.
        e.remove(QStringLiteral("DISPLAY"));
        e.remove(QStringLiteral("WAYLAND_DISPLAY"));
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString &p : std::as_const(programs_)) {
            const Run r = run(installed(QStringLiteral("usr/bin/") + p), {QStringLiteral("--version")}, e);
            QVERIFY2(r.status == 0, qPrintable(p + QLatin1String(": ") + QString::fromUtf8(r.err)));
            // Exact output, e.g. "zelvar-rack " + version_ + "\n"; extra text or a different
            // version fails.
            QCOMPARE(QString::fromUtf8(r.out), p + u' ' + version_ + u'\n');
        }
    }

    void rackCheckFromPackage()
    {
        // zelvar-rack reads the example's rack file as the workstation's reader does.
        const QString rack = installed(QStringLiteral("usr/share/doc/zelvar/examples/demo/Stativ1.xml"));
        const Run r = run(installed(QStringLiteral("usr/bin/zelvar-rack")), {rack});
        QVERIFY2(r.status == 0, r.err.constData());
        TStativ stativ;
        RackFile::LoadRackFile(stativ, rack);
        // A rack that loads with no blocks would let an empty description match, so it must have
        // blocks.
        QVERIFY(!stativ.blocks.empty());
        // The installed program must print exactly what the linked RackFile code describes for the
        // same file.
        QCOMPARE(QString::fromUtf8(r.out), RackFile::describe(stativ));
    }

    void usersFromPackage()
    {
        // Works on a copy, so the packaged example stays as shipped.
        const QString station = copyExampleStation(QStringLiteral("station"));
        const QString users = installed(QStringLiteral("usr/bin/zelvar-users"));
        const Run list = run(users, {QStringLiteral("--home"), station, QStringLiteral("list")});
        QVERIFY2(list.status == 0, list.err.constData());
        // Multiline, so ADMIN with rights 7FF must be a line of its own anywhere in the listing.
        QVERIFY2(QRegularExpression(QStringLiteral("^ADMIN +7FF$"), QRegularExpression::MultilineOption)
                     .match(QString::fromUtf8(list.out)).hasMatch(), list.out.constData());

        const Run add = run(users, {QStringLiteral("--home"), station, QStringLiteral("add"), QStringLiteral("oper"),
                                    QStringLiteral("secret"), QStringLiteral("1")});
        QVERIFY2(add.status == 0, add.err.constData());
        QList<UserRecord> records;
        QCOMPARE(PasswordFile::read(station + QStringLiteral("/zelvar.psw"), PasswordFile::kDefaultMask, &records), PasswordFile::ReadStatus::Ok);
        // Found as "OPER" and compared with the digest of "SECRET": the program must uppercase
        // both login and password before storing them.
        const qsizetype at = PasswordFile::findLogin(records, QStringLiteral("OPER"), PasswordFile::kDefaultMask);
        QVERIFY(at >= 0);
        QCOMPARE(records[at].digest, PasswordFile::passwordDigest(QStringLiteral("SECRET")));
        QCOMPARE(records[at].rights, quint16(1));
    }

    void installedProgramsUseTheUsersStation()
    {
        // Without --home and $ZELVAR_HOME the installed programs keep their station in the user's
        // data directory, never beside the executables.
        const QString data = work_.filePath(QStringLiteral("xdg"));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("ZELVAR_HOME"));
        e.insert(QStringLiteral("XDG_DATA_HOME"), data);
        const Run add = run(installed(QStringLiteral("usr/bin/zelvar-users")),
                            {QStringLiteral("add"), QStringLiteral("ADMIN"), QStringLiteral("pw"), QStringLiteral("7FF")}, e);
        QVERIFY2(add.status == 0, add.err.constData());
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/zelvar/zelvar.psw")));
        // A station file beside the extracted executables would show the program wrote next to
        // itself.
        QVERIFY(!QFileInfo::exists(installed(QStringLiteral("usr/bin/zelvar.psw"))));
    }
};

QTEST_GUILESS_MAIN(PackageTest)
#include "PackageTest.moc"
