#include "platform/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class ProgramDirTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void homeArgument();
    void windowsNamesResolve();
    void directoryVariantsAreRenamed();
};

void ProgramDirTest::homeArgument()
{
    QTemporaryDir dir;
    QStringList args{QStringLiteral("1"), QStringLiteral("--home"), dir.path(), QStringLiteral("x")};
    const ProgramDir pd = ProgramDir::fromArguments(args, QStringLiteral("/nonexistent"));
    QCOMPARE(pd.root(), QDir(dir.path()).absolutePath() + u'/');
    QCOMPARE(args, QStringList({QStringLiteral("1"), QStringLiteral("x")}));

    QStringList none;
    qputenv("ZELVAR_HOME", QFile::encodeName(dir.path()));
    QCOMPARE(ProgramDir::fromArguments(none, QStringLiteral("/opt/elsewhere")).root(), QDir(dir.path()).absolutePath() + u'/');
    qunsetenv("ZELVAR_HOME");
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
    const QStringList renamed = ProgramDir(dir.path()).ensureDirectories();
    QCOMPARE(renamed.size(), 1);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("DATA/subscr.csv"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("LOG"))).isDir());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("DIAG"))).isDir());
    const QStringList entries = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(entries.size(), 3); // no second spelling of a directory
}

QTEST_GUILESS_MAIN(ProgramDirTest)
#include "ProgramDirTest.moc"
