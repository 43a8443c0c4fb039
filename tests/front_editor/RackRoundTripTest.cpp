#include "StationDir.h"

#include "equipment/RackFile.h"
#include "equipment/TStativ.h"
#include "equipment/ui/FrontSheetPainter.h"
#include "equipment/ui/RackArt.h"
#include "front_editor/BlockPresets.h"
#include "front_editor/BoardCatalogue.h"
#include "front_editor/RackEditor.h"

#include <QProcess>
#include <QTest>

// The two programs on one rack file: what the editor saves, the workstation's reader (zelvar-rack
// and the rack description) reads as the editor shows it, and draws each block where the editor
// has it; rack files written by hand open in the editor and are saved back with nothing lost that
// the file format holds.
class RackRoundTripTest : public QObject {
    Q_OBJECT

private:
    static TEZ board(const char *file, int w, int h)
    {
        return BoardCatalogue::entryFor(QStringLiteral("/st/Front/tez"), QLatin1String(file), w, h);
    }

    static QString zelvarRack(const QString &path, int *exitCode = nullptr)
    {
        QProcess p;
        p.start(qEnvironmentVariable("ZELVAR_BIN_DIR") + QStringLiteral("/zelvar-rack"), {path});
        if (!p.waitForFinished(60000))
            return QStringLiteral("did not finish");
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

    static QString describe(const QString &path)
    {
        TStativ s;
        RackFile::LoadRackFile(s, path);
        return RackFile::describe(s);
    }

    // A two-rack station as a technician composes it.
    static void compose(RackEditor &e)
    {
        e.chooseBlockType(9);
        for (int i = 0; i < 5; ++i)
            e.moduleNumberUp();
        e.setPacketNumber(11, 0x21);
        e.setPacketNumber(12, 0x22);
        e.placeBoard(board("jq.jpg", 20, 250), 2);
        e.placeBoard(board("kuv.jpg", 20, 250), 21);
        e.addBlock();
        e.chooseBlockType(1);
        e.moduleNumberUp();
        e.addBlock();
        e.chooseBlockType(6);
        e.placeBoard(board("hrte.jpg", 20, 125), 4);
        e.placeBoard(board("hrt4.jpg", 36, 125), 16);
        e.addRack();
        e.chooseBlockType(10);
        for (int i = 0; i < 12; ++i)
            e.moduleNumberUp();
        e.placeBoard(board("jq11.jpg", 20, 250), 3);
        e.addBlock();
        e.chooseBlockType(8);
        e.placeBoard(board("zopt.jpg", 20, 125), 11);
    }

private Q_SLOTS:
    void theWorkstationReadsWhatTheEditorShows()
    {
        StationDir station;
        RackEditor e{ProgramDir(station.root())};
        compose(e);
        const QString path = station.file(QStringLiteral("Stativ9.xml"));
        QString error;
        QVERIFY2(e.save(path, &error), qPrintable(error));

        int rc = -1;
        const QString printed = zelvarRack(path, &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(printed, QStringLiteral("count=2 rowCount=3\n"
                                         "block row=0 col=0 kind=PNV1 numbL=5 numbR=1005\n"
                                         "  charge num=0 type=1 facil=00 status=0\n"
                                         "  charge num=9 type=2 facil=21 status=0\n"
                                         "  charge num=10 type=2 facil=22 status=0\n"
                                         "  charge num=19 type=3 facil=00 status=0\n"
                                         "block row=1 col=0 kind=MTX32 numbL=1 numbR=1001\n"
                                         "block row=2 col=0 kind=HRT numbL=0 numbR=1000\n"
                                         "  charge num=0 type=4 facil=00 status=0\n"
                                         "  charge num=8 type=7 facil=00 status=0\n"
                                         "block row=0 col=1 kind=GMV640 numbL=12 numbR=10012\n"
                                         "  charge num=3 type=9 facil=00 status=0\n"
                                         "  charge num=11 type=8 facil=FF status=0\n"
                                         "  charge num=12 type=8 facil=FF status=0\n"
                                         "block row=1 col=1 kind=SGN7 numbL=0 numbR=1000\n"
                                         "  charge num=1 type=6 facil=00 status=0\n"));

        // Every block of the editor stands where the workstation's rack grid looks for it.
        TStativ stativ;
        RackFile::LoadRackFile(stativ, path);
        QCOMPARE(int(stativ.count), int(e.document().racks.size()));
        QCOMPARE(int(stativ.rowCount), e.document().rowCount());
        for (size_t col = 0; col < e.document().racks.size(); ++col)
            for (size_t row = 0; row < e.document().racks[col].blocks.size(); ++row) {
                const RackBlock &b = e.document().racks[col].blocks[row];
                const TBlock *t = stativ.FindBlock(int(row), int(col));
                QVERIFY(t);
                QCOMPARE(t->kind, RackFile::blockKindFromTypeCode(b.type));
                QCOMPARE(RackFile::blockKindName(t->kind), BlockPresets::typeName(b.type));
                QCOMPARE(t->numbL, qint32(b.moduleNumber));
            }
        // A board report of module 5, packet 0x22 reaches the right LBR board.
        QVERIFY(stativ.SetChargeStatus(5, 0x22, 2));
        QCOMPARE(stativ.FindBlock(0, 0)->charges[10].status, quint8(2));

        // The workstation's drawing of the same racks: a column per rack, the blocks in the
        // editor's order, under their kinds' names.
        const FrontSheet sheet = RackArt::sheetOf(stativ, QStringLiteral("АТС-1"));
        QCOMPARE(sheet.racks.size(), e.document().racks.size());
        QCOMPARE(sheet.racks[0].blocks.size(), size_t(3));
        QCOMPARE(sheet.racks[0].blocks[0].caption, QStringLiteral("PNV1  5 M  5 S"));
        QCOMPARE(sheet.racks[0].blocks[2].caption, QStringLiteral("HRT  0 M  0 S"));
        QCOMPARE(sheet.racks[1].blocks[2].caption, QString()); // a position without a block
        QVERIFY(sheet.racks[1].blocks[2].size.isEmpty());
        const QString svgPath = station.file(QStringLiteral("racks.svg"));
        QVERIFY(FrontSheetPainter::exportSvg(sheet, svgPath, &error));
        QFile svg(svgPath);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        // A front picture for each of the five blocks, and a picture for each board the drawing
        // composes (PNV1: 4, HRT: 2, GMV640: 3, SGN7: 1).
        QCOMPARE(int(text.count("<image")), 5 + 4 + 2 + 3 + 1);
        QVERIFY(text.contains("АТС-1"));
    }

    void handWrittenFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lost");  // lines of the workstation's reading the saved file lacks
        QTest::addColumn<QStringList>("added"); // and lines it gains
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QStringList>("warnings"); // of the open
        QTest::newRow("demo rack 1") << "demo/Stativ1.xml" << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("demo rack 2") << "demo/Stativ2.xml" << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        // A file with every oddity: the status of a board is the workstation's (the editor writes 0);
        // the presets of the block types add their LBR boards; a board where the block writes none
        // is named before saving, as is an LBR board without a packet number.
        QTest::newRow("every block type")
            << "tests/equipment/data/every-block-type.xml"
            << QStringList{QStringLiteral("  charge num=17 type=3 facil=0A status=2"),
                           QStringLiteral("  charge num=24 type=9 facil=FF status=0")}
            << QStringList{QStringLiteral("  charge num=17 type=3 facil=0A status=0"),
                           QStringLiteral("  charge num=10 type=2 facil=FF status=0"),
                           QStringLiteral("  charge num=11 type=8 facil=FF status=0"),
                           QStringLiteral("  charge num=12 type=8 facil=FF status=0")}
            << QStringList{QStringLiteral("Статив 1, блок 3, место 12: у платы LBR модуля 12 не задан номер пакета"),
                           QStringLiteral("Статив 1, блок 3, место 22: плата \"LBR\" в этом месте блока в файл не записывается"),
                           QStringLiteral("Статив 2, блок 0, место 24: плата \"JQ11\" в этом месте блока в файл не записывается")}
            << QStringList{QStringLiteral("Статив 2, блок 2: неизвестный тип блока 42, он сохраняется как есть"),
                           QStringLiteral("Не найдены рисунки плат: board5.jpg, pic")};
    }

    void handWrittenFiles()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, lost);
        QFETCH(QStringList, added);
        QFETCH(QStringList, problems);
        QFETCH(QStringList, warnings);
        StationDir station;
        const QString source = StationDir::sourcePath(file);
        RackEditor e{ProgramDir(station.root())};
        QString error;
        QStringList openWarnings;
        QVERIFY2(e.open(source, &error, &openWarnings), qPrintable(error));
        QCOMPARE(openWarnings, warnings);
        QCOMPARE(e.checksBeforeSave(), problems);
        const QString saved = station.file(QStringLiteral("saved.xml"));
        QVERIFY2(e.save(saved, &error), qPrintable(error));

        const QStringList before = describe(source).split(u'\n');
        const QStringList after = describe(saved).split(u'\n');
        QStringList missing;
        for (const QString &line : before)
            if (!after.contains(line))
                missing << line;
        QStringList gained;
        for (const QString &line : after)
            if (!before.contains(line))
                gained << line;
        QCOMPARE(missing, lost);
        QCOMPARE(gained, added);

        // Opened again, the saved file gives the same document, but for the boards the checks
        // named (the block's preset takes their places again); saved again, the same file.
        RackEditor again{ProgramDir(station.root())};
        QVERIFY(again.open(saved, &error));
        QCOMPARE(again.checksBeforeSave().size(), problems.size() - problems.filter(QStringLiteral("в файл не записывается")).size());
        if (problems.isEmpty()) {
            RackDocument a = again.document(), b = e.document();
            a.fileName.clear();
            b.fileName.clear();
            QCOMPARE(a, b);
        }
        const QString savedAgain = station.file(QStringLiteral("saved-again.xml"));
        QVERIFY2(again.save(savedAgain, &error), qPrintable(error));
        QFile first(saved), second(savedAgain);
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), first.readAll());
    }
};

QTEST_MAIN(RackRoundTripTest)
#include "RackRoundTripTest.moc"
