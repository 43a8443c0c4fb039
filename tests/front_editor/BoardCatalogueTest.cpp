/*
 * Tests BoardCatalogue by building a station folder tree in a temporary directory, filling
 * Front/tez with JPEG pictures of chosen sizes, and loading it through a ProgramDir. load returns
 * an empty string on success and a message otherwise, and entries, entry, size and showsSelector
 * are read afterwards. knownBoard is tested apart as a lookup from a file base name to a charge
 * type and display name. Further tests load the pictures shipped in the source tree, a folder
 * missing or named in another letter case, a picture that fails to load, and the cap of 256
 * entries.
 */
#include "front_editor/BoardCatalogue.h"
#include "platform/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// The catalogue of boards: one entry per JPEG picture of Front/tez, sorted by file name without
// regard to case, with width and height from the picture, charge types and display names for the
// known boards; a missing folder and a picture that cannot be loaded give their messages.
class BoardCatalogueTest : public QObject {
    Q_OBJECT

private:
    // Writes a real encoded JPEG of the given size, since the catalogue takes each entry's width
    // and height from the picture itself.
    static void picture(const QString &path, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        QVERIFY(image.save(path, "JPG"));
    }

private Q_SLOTS:
    void entries()
    {
        QTemporaryDir station;
        QVERIFY(QDir(station.path()).mkpath(QStringLiteral("Front/tez")));
        const QString tez = station.filePath(QStringLiteral("Front/tez"));
        // Sizes are chosen to show the derived cells in the expected list: 250 and 126 pixels high
        // give h6, 125 gives h3; 36 wide gives w2, while 12, 18 and 20 wide give w1.
        picture(tez + QStringLiteral("/lbr.jpg"), 20, 250);
        picture(tez + QStringLiteral("/HRT4.JPG"), 36, 125); // upper case: listed, but not the known "hrt4"
        picture(tez + QStringLiteral("/hrte.jpg"), 20, 125);
        picture(tez + QStringLiteral("/board5.jpg"), 20, 126);
        picture(tez + QStringLiteral("/narrow.jpg"), 12, 250);
        picture(tez + QStringLiteral("/Jq.jpg"), 18, 250);
        // A file that is not a JPEG; it does not appear in the expected list.
        QFile other(tez + QStringLiteral("/readme.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        BoardCatalogue c;
        QCOMPARE(c.load(ProgramDir(station.path())), QString());
        QStringList got;
        for (const TEZ &t : c.entries())
            got << QStringLiteral("%1 %2 %3x%4 w%5 h%6 type%7 facil%8")
                       .arg(t.name, t.picFileName)
                       .arg(t.picWidth)
                       .arg(t.picHeight)
                       .arg(t.width)
                       .arg(t.height)
                       .arg(t.chargeType)
                       .arg(t.facil);
        // Sorted without regard to case (board5, HRT4, hrte, Jq, lbr, narrow). Known bases take
        // their display name and charge type (hrte gives HRTE type 4, lbr gives LBR type 2);
        // others keep the file's base name with type 0, including Jq and HRT4, whose letter case
        // does not match the lookup.
        QCOMPARE(got, QStringList({"board5 board5.jpg 20x126 w1 h6 type0 facil0",
                                   "HRT4 HRT4.JPG 36x125 w2 h3 type0 facil0",
                                   "HRTE hrte.jpg 20x125 w1 h3 type4 facil0",
                                   "Jq Jq.jpg 18x250 w1 h6 type0 facil0",
                                   "LBR lbr.jpg 20x250 w1 h6 type2 facil0",
                                   "narrow narrow.jpg 12x250 w1 h6 type0 facil0"}));
        // Entry 4 in sorted order is lbr; comparing through QFileInfo rather than as text lets
        // separator or path spelling differ.
        QCOMPARE(QFileInfo(c.entry(4).picFullFileName), QFileInfo(tez + QStringLiteral("/lbr.jpg")));
        // Six entries show the selector; folderInAnotherCase shows that one entry does not.
        QVERIFY(c.showsSelector());
    }

    void knownBoards_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("chargeType");
        QTest::addColumn<QString>("name");
        // Each known base gives charge types 1 to 9 in this order, with its name in capitals.
        QTest::newRow("jq") << "jq" << 1 << "JQ";
        QTest::newRow("lbr") << "lbr" << 2 << "LBR";
        QTest::newRow("kuv") << "kuv" << 3 << "KUV";
        QTest::newRow("hrte") << "hrte" << 4 << "HRTE";
        QTest::newRow("wyd3") << "wyd3" << 5 << "WYD3";
        QTest::newRow("zopt") << "zopt" << 6 << "ZOPT";
        QTest::newRow("hrt4") << "hrt4" << 7 << "HRT4";
        QTest::newRow("lbr9") << "lbr9" << 8 << "LBR9";
        QTest::newRow("jq11") << "jq11" << 9 << "JQ11";
        // The lookup needs the exact lower-case base: "LBR" gives type 0 and no name.
        QTest::newRow("letter case counts") << "LBR" << 0 << "";
        QTest::newRow("other") << "tqa" << 0 << "";
    }

    void knownBoards()
    {
        QFETCH(QString, base);
        QFETCH(int, chargeType);
        QFETCH(QString, name);
        const BoardCatalogue::KnownBoard k = BoardCatalogue::knownBoard(base);
        QCOMPARE(int(k.chargeType), chargeType);
        QCOMPARE(k.displayName, name);
    }

    void shippedCatalogue()
    {
        // The pictures the artwork tool draws for the editor.
        const QString source = qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/src/front_editor");
        BoardCatalogue c;
        QCOMPARE(c.load(ProgramDir(source)), QString());
        QStringList names;
        for (const TEZ &t : c.entries()) {
            names << t.name;
            // Every shipped picture is a known board.
            QVERIFY(t.chargeType != 0);
        }
        QCOMPARE(names, QStringList({"HRT4", "HRTE", "JQ", "JQ11", "KUV", "LBR", "LBR9", "WYD3", "ZOPT"}));
        // Entry 0 is HRT4, which the expected names list first, and it is two cells wide.
        QCOMPARE(c.entry(0).width, 2);
    }

    void missingFolder()
    {
        QTemporaryDir station;
        BoardCatalogue c;
        const QString message = c.load(ProgramDir(station.path()));
        // The missing path is reported with the platform's native separators.
        QCOMPARE(message, QStringLiteral("Path %1 not found!").arg(QDir::toNativeSeparators(station.filePath(QStringLiteral("Front/tez")))));
        QCOMPARE(c.size(), 0);
        QVERIFY(!c.showsSelector());
    }

    void folderInAnotherCase()
    {
        QTemporaryDir station;
        // Both folder names differ in letter case from Front/tez and are still found.
        QVERIFY(QDir(station.path()).mkpath(QStringLiteral("front/TEZ")));
        picture(station.filePath(QStringLiteral("front/TEZ/jq.jpg")), 20, 250);
        BoardCatalogue c;
        QCOMPARE(c.load(ProgramDir(station.path())), QString());
        QCOMPARE(c.size(), 1);
        QVERIFY(!c.showsSelector()); // one picture: no selector
    }

    void aPictureThatDoesNotLoadEndsTheLoading()
    {
        QTemporaryDir station;
        QVERIFY(QDir(station.path()).mkpath(QStringLiteral("Front/tez")));
        const QString tez = station.filePath(QStringLiteral("Front/tez"));
        picture(tez + QStringLiteral("/a.jpg"), 20, 250);
        QFile broken(tez + QStringLiteral("/b.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        // Names sort a, b, c: a is kept, b stops the load with its message, and c is never
        // reached.
        picture(tez + QStringLiteral("/c.jpg"), 20, 250);
        BoardCatalogue c;
        const QString message = c.load(ProgramDir(station.path()));
        QVERIFY2(message.startsWith(QStringLiteral("Не удалось загрузить рисунок b.jpg: ")), qPrintable(message));
        QCOMPARE(c.size(), 1);
        QCOMPARE(c.entry(0).name, QStringLiteral("a"));
    }

    void atMost256Entries()
    {
        QTemporaryDir station;
        QVERIFY(QDir(station.path()).mkpath(QStringLiteral("Front/tez")));
        const QString tez = station.filePath(QStringLiteral("Front/tez"));
        picture(tez + QStringLiteral("/p000.jpg"), 20, 250);
        for (int i = 1; i < 260; ++i)
            QVERIFY(QFile::copy(tez + QStringLiteral("/p000.jpg"), tez + QStringLiteral("/p%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
        BoardCatalogue c;
        QCOMPARE(c.load(ProgramDir(station.path())), QString());
        QCOMPARE(c.size(), 256);
        QCOMPARE(c.entry(255).name, QStringLiteral("p255"));
    }
};

QTEST_GUILESS_MAIN(BoardCatalogueTest)
#include "BoardCatalogueTest.moc"
