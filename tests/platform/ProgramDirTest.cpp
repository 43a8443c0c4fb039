/*
 * Checks how ProgramDir chooses the station's root directory and resolves names in it. The root
 * can come from a --home argument, which is removed from the argument list. It can also come from
 * $ZELVAR_HOME, from the executables' directory, or, for an installed program, from a user data
 * directory under XDG_DATA_HOME that is created on first use. Names written Windows-style, with
 * backslashes and any letter case, resolve to the files that exist, and ensureDirectories renames
 * case variants of its directories. sharedFile falls back to the installed data directory only
 * while the station holds no copy of its own.
 */
#include "platform/BuildInfo.h"
#include "platform/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class ProgramDirTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void homeArgument();
    void windowsNamesResolve();
    void directoryVariantsAreRenamed();
    void installedProgram_data();
    void installedProgram();
};

void ProgramDirTest::homeArgument()
{
    QTemporaryDir dir;
    // The pair "--home" and its path stands between other arguments. fromArguments takes the list
    // by reference and removes just that pair, so "1" and "x" stay in order.
    QStringList args{QStringLiteral("1"), QStringLiteral("--home"), dir.path(), QStringLiteral("x")};
    const ProgramDir pd = ProgramDir::fromArguments(args, QStringLiteral("/nonexistent"));
    // root() is an absolute path with a slash at the end.
    QCOMPARE(pd.root(), QDir(dir.path()).absolutePath() + u'/');
    QCOMPARE(args, QStringList({QStringLiteral("1"), QStringLiteral("x")}));

    QStringList none;
    qputenv("ZELVAR_HOME", QFile::encodeName(dir.path()));
    QCOMPARE(ProgramDir::fromArguments(none, QStringLiteral("/opt/elsewhere")).root(), QDir(dir.path()).absolutePath() + u'/');
    qunsetenv("ZELVAR_HOME");
    // With no argument and no variable, the executables' directory passed in becomes the root,
    // because nothing installed stands beside it.
    QCOMPARE(ProgramDir::fromArguments(none, dir.path()).root(), QDir(dir.path()).absolutePath() + u'/');
}

void ProgramDirTest::windowsNamesResolve()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Front/tez")));
    QFile f(dir.filePath(QStringLiteral("Front/tez/Lbr.JPG")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const ProgramDir pd(dir.path());
    // A name written on Windows: backslashes and other letter case.
    QCOMPARE(pd.file(QStringLiteral("front\\TEZ\\lbr.jpg")), dir.filePath(QStringLiteral("Front/tez/Lbr.JPG")));
    // A name that exists nowhere resolves to the plain path (for creation).
    QCOMPARE(pd.file(QStringLiteral("DATA\\new.csv")), dir.filePath(QStringLiteral("DATA/new.csv")));
}

void ProgramDirTest::directoryVariantsAreRenamed()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Data")));
    QFile f(dir.filePath(QStringLiteral("Data/subscr.csv")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // "Data" exists in another case and is renamed to DATA, with its file moved along. LOG and
    // DIAG are only created, so the list of renames holds one entry.
    const QStringList renamed = ProgramDir(dir.path()).ensureDirectories();
    QCOMPARE(renamed.size(), 1);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("DATA/subscr.csv"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("LOG"))).isDir());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("DIAG"))).isDir());
    const QStringList entries = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(entries.size(), 3); // no second spelling of a directory
}

void ProgramDirTest::installedProgram_data()
{
    QTest::addColumn<bool>("installed");       // the read-only files stand beside the executables' directory
    QTest::addColumn<QString>("home");         // --home, "" for none
    QTest::addColumn<QString>("zelvarHome");   // $ZELVAR_HOME, "" for unset
    QTest::addColumn<QString>("station");      // the station chosen: "exe", "user" (the user's data directory) or the name given
    QTest::newRow("build tree: the executables' directory") << false << QString() << QString() << QStringLiteral("exe");
    QTest::newRow("installed: the user's data directory") << true << QString() << QString() << QStringLiteral("user");
    QTest::newRow("installed, --home") << true << QStringLiteral("given") << QString() << QStringLiteral("given");
    QTest::newRow("installed, $ZELVAR_HOME") << true << QString() << QStringLiteral("env") << QStringLiteral("env");
}

void ProgramDirTest::installedProgram()
{
    QFETCH(bool, installed);
    QFETCH(QString, home);
    QFETCH(QString, zelvarHome);
    QFETCH(QString, station);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("usr/bin"));
    // BuildInfo gives the data directory relative to the bin directory, and cleanPath folds that
    // path into a plain one.
    const QString data = QDir::cleanPath(bin + u'/' + BuildInfo::dataDirFromBinDir());
    QVERIFY(QDir().mkpath(bin));
    if (installed) {
        QVERIFY(QDir().mkpath(data + QStringLiteral("/help")));
        // These files in the data directory make the program count as installed. The build-tree
        // row leaves the directory absent.
        for (const char *name : {"English.lng", "help/zelvar.html"}) {
            QFile f(data + u'/' + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME points into the temporary directory, so the user data directory is created
    // there and not in the real home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("xdg"))));
    if (zelvarHome.isEmpty())
        qunsetenv("ZELVAR_HOME");
    else
        qputenv("ZELVAR_HOME", QFile::encodeName(dir.filePath(zelvarHome)));
    QStringList args;
    if (!home.isEmpty())
        args << QStringLiteral("--home") << dir.filePath(home);
    const ProgramDir pd = ProgramDir::fromArguments(args, bin);
    // Both variables are restored right after the call, before any check that could end the slot
    // early.
    qunsetenv("ZELVAR_HOME");
    qputenv("XDG_DATA_HOME", oldXdg);

    const QString expected = station == QLatin1String("exe") ? bin
        : station == QLatin1String("user")                    ? dir.filePath(QStringLiteral("xdg/zelvar"))
                                                              : dir.filePath(station);
    QCOMPARE(pd.root(), expected + u'/');
    if (station == QLatin1String("user"))
        QVERIFY(QFileInfo(expected).isDir());   // made for the first user of the station
    // dataDir() is empty when the installed files were not found.
    QCOMPARE(pd.dataDir(), installed ? data + u'/' : QString());

    // The installed language file and help stand in for what the station does not hold itself.
    QCOMPARE(pd.sharedFile(QStringLiteral("English.lng")), installed ? data + QStringLiteral("/English.lng") : pd.file(QStringLiteral("English.lng")));
    QCOMPARE(pd.sharedFile(QStringLiteral("help\\zelvar.html")),
             installed ? data + QStringLiteral("/help/zelvar.html") : pd.file(QStringLiteral("help/zelvar.html")));
    // A name found in neither place resolves into the station's own root.
    QCOMPARE(pd.sharedFile(QStringLiteral("missing.lng")), pd.file(QStringLiteral("missing.lng")));
    QVERIFY(QDir().mkpath(pd.root()));
    QFile own(pd.file(QStringLiteral("English.lng")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();
    // Once the station holds its own English.lng, sharedFile gives that file over the installed
    // one.
    QCOMPARE(pd.sharedFile(QStringLiteral("English.lng")), pd.file(QStringLiteral("English.lng")));
}

QTEST_GUILESS_MAIN(ProgramDirTest)
#include "ProgramDirTest.moc"
