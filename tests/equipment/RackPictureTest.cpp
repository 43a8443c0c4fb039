/*
 * Checks that RackPicture::resolve maps a picture name, as stored in a rack file, to an existing
 * file under the program directory's Front folder, or to an empty string. initTestCase builds one
 * tree of empty files in a temporary directory. Each row pairs a name with the path, relative to
 * that directory, that must come back.
 */
#include "equipment/RackPicture.h"
#include "platform/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Picture names from rack files resolve to the station's own picture folders only.
class RackPictureTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // QVERIFY inside this helper returns only from touch, so a failed create does not stop
    // initTestCase.
    void touch(const QString &relative)
    {
        const QString path = dir_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void initTestCase()
    {
        touch(QStringLiteral("Front/tez/lbr.jpg"));
        touch(QStringLiteral("Front/tez/Kuv.JPG"));
        touch(QStringLiteral("Front/lbr.jpg"));
        touch(QStringLiteral("Front/mtx32.jpg"));
        touch(QStringLiteral("secret.jpg"));
        QDir().mkpath(dir_.filePath(QStringLiteral("Front/tez/folder.jpg")));
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        // Both Front/tez/lbr.jpg and Front/lbr.jpg exist; the tez one is expected.
        QTest::newRow("windows path, catalogue first") << "C:\\Program Files\\Panoral\\front\\tez\\lbr.jpg" << "Front/tez/lbr.jpg";
        QTest::newRow("unix path") << "/opt/panoral/Front/mtx32.jpg" << "Front/mtx32.jpg";
        QTest::newRow("bare name") << "mtx32.jpg" << "Front/mtx32.jpg";
        QTest::newRow("other letter case") << "D:\\x\\kuv.jpg" << "Front/tez/Kuv.JPG";
        QTest::newRow("outside the folders") << "secret.jpg" << "";
        QTest::newRow("parent reference") << "..\\secret.jpg" << "";
        // A .. anywhere refuses the name, even when the path would lead back into Front.
        QTest::newRow("parent inside the path") << "C:\\Panoral\\Front\\..\\Front\\mtx32.jpg" << "";
        QTest::newRow("missing") << "C:\\Panoral\\Front\\none.jpg" << "";
        QTest::newRow("no base name") << "C:\\Panoral\\Front\\" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("a folder") << "folder.jpg" << "";
    }

    void resolve()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);
        const QString expected = found.isEmpty() ? QString() : QDir(dir_.path()).absoluteFilePath(found);
        QCOMPARE(RackPicture::resolve(ProgramDir(dir_.path()), name), expected);
    }
};

QTEST_GUILESS_MAIN(RackPictureTest)
#include "RackPictureTest.moc"
