/*
 * Checks how RackFile reads rack XML files into a TStativ and how RackFileCache hands out parsed
 * racks. Each test writes XML with writeRackFile into the shared temporary directory and loads it.
 * It then compares single fields or the text of RackFile::describe, which is a count/rowCount
 * line, a line per block and an indented line per filled charge entry. The reading and failures
 * pairs feed rows of XML with either the expected description, or the expected XmlError message
 * and what the rack holds after the throw.
 */
#include "equipment/RackFile.h"
#include "equipment/RackFileCache.h"
#include "platform/CodePage.h"
#include "platform/ProgramDir.h"
#include "xml/XmlError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The workstation's reading of rack files: defaults, the 8-bit cuts, the code mappings, the
// accepted charge numbers, and which failures leave what behind.
class RackFileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // Creates the parent folders first so nested names such as Racks/stativ1.xml work, and writes
    // code page 1251 bytes. WriteOnly truncates an earlier file of the same name, which lets every
    // data row reuse one name. A failed open ends the whole run through qFatal.
    QString writeRackFile(const QString &name, const QString &text)
    {
        const QString path = dir_.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(CodePage::toCp1251(text));
        return path;
    }

private Q_SLOTS:
    void everyBlockType()
    {
        TStativ s;
        RackFile::LoadRackFile(s, QFINDTESTDATA("data/every-block-type.xml"));
        QCOMPARE(s.count, quint8(3));
        QCOMPARE(s.rowCount, quint8(5));
        QCOMPARE(s.blocks.size(), size_t(12));
        const quint8 kinds[] = {1, 3, 4, 5, 2, 6, 8, 7, 9, 10, 0, 0};
        for (size_t i = 0; i < s.blocks.size(); ++i) {
            QCOMPARE(s.blocks[i]->kind, kinds[i]);
            QCOMPARE(s.blocks[i]->owner, &s);
        }
        // Index 8 holds kind 9, which describe calls PNV1. Charges are indexed by charge num, so
        // charges[19] is the last slot that kind keeps.
        const TBlock &pnv1 = *s.blocks[8];
        QCOMPARE(pnv1.numbL, 12);
        QCOMPARE(pnv1.numbR, 10012);
        QCOMPARE(pnv1.charges[9].type, ChargeType::LBR);
        QCOMPARE(pnv1.charges[9].facility, quint8(0x23));
        QCOMPARE(pnv1.charges[19].facility, quint8(0x7F));
        // Entries the file does not name stay 0.
        int named = 0;
        for (const auto &b : s.blocks)
            for (const TChargeEntry &c : b->charges)
                named += (c.type || c.facility || c.status) ? 1 : 0;
        // An entry counts when its type, facility or status is non-zero, so 12 over all blocks
        // shows that loading filled no entry beyond those the file supplies.
        QCOMPARE(named, 12);
    }

    // Each row pairs rack XML with the whole describe() text expected after loading it. Loading
    // sets count 1 and rowCount 10 when the root lacks them; blocks default to row 0, col 0 and
    // numbL/numbR -1. In the names row only the root and attribute names match in any letter case,
    // so <Block> and <Charge> are passed over and just the second block with its second charge
    // appears.
    void reading_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("description");
        QTest::newRow("no blocks") << "<stativ count='2' rowCount='3'/>" << "count=2 rowCount=3\n";
        QTest::newRow("grid defaults") << "<stativ ver='m2'></stativ>" << "count=1 rowCount=10\n";
        // 300 keeps its low 8 bits, 300 - 256 = 44, and -1 becomes 255.
        QTest::newRow("kept in 8 bits") << "<stativ count='300' rowCount='-1'/>" << "count=44 rowCount=255\n";
        QTest::newRow("attribute defaults")
            << "<stativ><block/></stativ>"
            << "count=1 rowCount=10\nblock row=0 col=0 kind=none numbL=-1 numbR=-1\n";
        // 'x', 'a', '1,5' and '0x10' are not plain decimals and fall back to 1, 0, -1 and -1
        // without an error, while ' 2 ' is read as 2 despite the spaces.
        QTest::newRow("not decimal takes default")
            << "<stativ count='x'><block row='a' col=' 2 ' numbL='1,5' numbR='0x10' type='9'/></stativ>"
            << "count=1 rowCount=10\nblock row=0 col=2 kind=PNV1 numbL=-1 numbR=-1\n";
        QTest::newRow("type codes mapped")
            << "<stativ><block type='5'/><block type='2'/><block type='7'/><block type='8'/><block type='11'/><block type='-1'/></stativ>"
            << "count=1 rowCount=10\n"
               "block row=0 col=0 kind=MTX128 numbL=-1 numbR=-1\n"
               "block row=0 col=0 kind=PNV numbL=-1 numbR=-1\n"
               "block row=0 col=0 kind=DRQM/DRQC numbL=-1 numbR=-1\n"
               "block row=0 col=0 kind=SGN7 numbL=-1 numbR=-1\n"
               "block row=0 col=0 kind=none numbL=-1 numbR=-1\n"
               "block row=0 col=0 kind=none numbL=-1 numbR=-1\n";
        QTest::newRow("PNV1 keeps 0 to 19")
            << "<stativ><block type='9'><charge num='19' type='2' facil='7F'/><charge num='20' type='2' facil='1'/>"
               "<charge num='-1' type='2' facil='1'/></block></stativ>"
            << "count=1 rowCount=10\nblock row=0 col=0 kind=PNV1 numbL=-1 numbR=-1\n"
               "  charge num=19 type=2 facil=7F status=0\n";
        // Nums 0 and 25 lie outside this kind's range and vanish. The output lists charges by num,
        // not in file order: num 1 comes first although written last, and its facil 2 prints as
        // 02.
        QTest::newRow("GMV640 keeps 1 to 24")
            << "<stativ><block type='10'><charge num='0' type='8' facil='5'/><charge num='24' type='9' facil='FF'/>"
               "<charge num='25' type='9' facil='1'/><charge num='1' type='8' facil='2'/></block></stativ>"
            << "count=1 rowCount=10\nblock row=0 col=0 kind=GMV640 numbL=-1 numbR=-1\n"
               "  charge num=1 type=8 facil=02 status=0\n"
               "  charge num=24 type=9 facil=FF status=0\n";
        QTest::newRow("HRT keeps 0 to 17")
            << "<stativ><block type='6'><charge num='17' type='4' facil='1'/><charge num='18' type='4' facil='1'/></block></stativ>"
            << "count=1 rowCount=10\nblock row=0 col=0 kind=HRT numbL=-1 numbR=-1\n"
               "  charge num=17 type=4 facil=01 status=0\n";
        // The charges of kinds without boards are never read, so not even their facil is checked.
        QTest::newRow("FWZ charges skipped")
            << "<stativ><block type='3' numbL='4'><charge num='1' type='1' facil='zz'/></block></stativ>"
            << "count=1 rowCount=10\nblock row=0 col=0 kind=FWZ numbL=4 numbR=-1\n";
        // Values wider than 8 bits are cut, not refused: facil ' 1ff ' is 0x1FF before the cut, so
        // FF, and status 258 - 256 = 2. Two charges with the same num share one entry, so the
        // later one overwrites the earlier.
        QTest::newRow("charge fields")
            << "<stativ><block type='8'>"
               "<charge num='0' type='12' facil='0A'/>"       // unknown type becomes 0
               "<charge num='1' type='2'/>"                   // facil defaults to 0
               "<charge num='2' type='2' facil=' 1ff ' status='258'/>" // facility and status cut to 8 bits
               "<charge num='3' type='1' facil='1'/><charge num='3' type='3' facil='2'/>" // the later one wins
               "<charge num='4' type='260' facil='1'/>"       // type cut to 8 bits first: 4
               "</block></stativ>"
            << "count=1 rowCount=10\nblock row=0 col=0 kind=SGN7 numbL=-1 numbR=-1\n"
               "  charge num=0 type=0 facil=0A status=0\n"
               "  charge num=1 type=2 facil=00 status=0\n"
               "  charge num=2 type=2 facil=FF status=2\n"
               "  charge num=3 type=3 facil=02 status=0\n"
               "  charge num=4 type=4 facil=01 status=0\n";
        // Attribute names and the root are found in any letter case; element names must be exact.
        QTest::newRow("names")
            << "<STATIV COUNT='2' block='1'><Block type='1'/><block TYPE='2' NUMBL='1005'>"
               "<Charge num='1' type='1' facil='1'/><charge NUM='2' Type='1' FACIL='3'/></block></STATIV>"
            << "count=2 rowCount=10\nblock row=0 col=0 kind=PNV numbL=1005 numbR=-1\n"
               "  charge num=2 type=1 facil=03 status=0\n";
    }

    void reading()
    {
        QFETCH(QString, xml);
        QFETCH(QString, description);
        TStativ s;
        RackFile::LoadRackFile(s, writeRackFile(QStringLiteral("rack.xml"), xml));
        QCOMPARE(RackFile::describe(s), description);
    }

    // Each row gives XML, the message of the XmlError it must raise, and describe() of the rack
    // after the throw. A parse error or a missing stativ root leaves the rack at 0/0. A bad facil
    // throws after count, rowCount and all earlier blocks were stored; the block holding the bad
    // charge and everything after it are absent.
    void failures_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left");
        QTest::newRow("parse error") << "<stativ count='2'>" << "No ending tag for stativ" << "count=0 rowCount=0\n";
        QTest::newRow("no stativ") << "<rack count='2'/>" << "Node \"stativ\" not found" << "count=0 rowCount=0\n";
        // The first block loads fully, and its charge without a type gets type 0. The type-9 block
        // then throws on '0x1', and the block at row 2 is never reached.
        QTest::newRow("facil not hexadecimal")
            << "<stativ count='2'><block type='2'><charge num='1' facil='1'/></block>"
               "<block type='9' row='1'><charge num='1' type='2' facil='0x1'/></block><block row='2'/></stativ>"
            << "Значение \"0x1\" не является шестнадцатеричным числом"
            << "count=2 rowCount=10\nblock row=0 col=0 kind=PNV numbL=-1 numbR=-1\n  charge num=1 type=0 facil=01 status=0\n";
        QTest::newRow("facil empty")
            << "<stativ><block type='6'><charge facil=''/></block></stativ>"
            << "Значение \"\" не является шестнадцатеричным числом"
            << "count=1 rowCount=10\n";
        // Nine hex digits exceed 32 bits and are refused as a whole, whereas ' 1ff ' in the
        // charge-fields row fits and is only cut to 8 bits afterwards.
        QTest::newRow("facil beyond 32 bits")
            << "<stativ><block type='6'><charge facil='123456789'/></block></stativ>"
            << "Значение \"123456789\" не является шестнадцатеричным числом"
            << "count=1 rowCount=10\n";
    }

    void failures()
    {
        QFETCH(QString, xml);
        QFETCH(QString, message);
        QFETCH(QString, left);
        TStativ s;
        try {
            RackFile::LoadRackFile(s, writeRackFile(QStringLiteral("bad.xml"), xml));
            QFAIL("no error");
        } catch (const XmlError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(RackFile::describe(s), left);
    }

    void missingFileLeavesTheDescriptionEmpty()
    {
        TStativ s;
        // A missing file throws nothing, since the call is not wrapped in try. It leaves the rack
        // at its 0/0 defaults, not the 1/10 that reading a root applies.
        RackFile::LoadRackFile(s, dir_.filePath(QStringLiteral("absent.xml")));
        QCOMPARE(RackFile::describe(s), QStringLiteral("count=0 rowCount=0\n"));
    }

    void nameFromTheServersFile()
    {
        // "StativFile" written on Windows: other letter case, backslash separators.
        writeRackFile(QStringLiteral("Racks/stativ1.xml"), QStringLiteral("<stativ count='4'/>"));
        TStativ s;
        // Only Racks/stativ1.xml exists, so count 4 can arrive only if the name given relative to
        // the program directory is matched despite its other letter case and its backslashes.
        RackFile::LoadRackFile(s, ProgramDir(dir_.path()), QStringLiteral("racks\\STATIV1.XML"));
        QCOMPARE(s.count, quint8(4));
    }

    // The expected values drop the thousands: 1005 gives 5 and 100120 gives 120, while 5 and -1
    // come back unchanged. isSlaveHalf holds for 1007 and 100120 but not for 999 or -1.
    void moduleNumbers()
    {
        QCOMPARE(RackFile::moduleNumberOf(5), 5);
        QCOMPARE(RackFile::moduleNumberOf(1005), 5);
        QCOMPARE(RackFile::moduleNumberOf(100120), 120);
        QCOMPARE(RackFile::moduleNumberOf(-1), -1);
        QVERIFY(!RackFile::isSlaveHalf(999));
        QVERIFY(RackFile::isSlaveHalf(1007));
        QVERIFY(RackFile::isSlaveHalf(100120));
        QVERIFY(!RackFile::isSlaveHalf(-1));
    }

    void fileBeyondTheLimitIsRefused()
    {
        // Valid XML all the way: the size alone refuses it, before any parsing.
        QByteArray text = "<stativ count='3' rowCount='2'>";
        // Appends valid block elements until the text is just above kMaxFileSize; the closing tag
        // follows, so the file stays well-formed and is larger still.
        while (text.size() <= RackFile::kMaxFileSize)
            text += "<block row='0' col='0' type='1' numbL='1'/>\n";
        text += "</stativ>";
        const QString path = dir_.filePath(QStringLiteral("huge.xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        TStativ s;
        try {
            RackFile::LoadRackFile(s, path);
            QFAIL("no error for a file beyond the limit");
        } catch (const XmlError &e) {
            // The expected message spells the limit as 8388608, so it has to agree with
            // RackFile::kMaxFileSize, and it carries the exact size of the written text.
            QCOMPARE(e.message(), QStringLiteral("Файл слишком велик для описания стативов: %1 байт, допустимо не более 8388608")
                                      .arg(text.size()));
        }
        QCOMPARE(RackFile::describe(s), QStringLiteral("count=0 rowCount=0\n"));
        QFile::remove(path);
    }

    // load(path, serverIndex) returns a Result with a rack pointer and an error text, and parses()
    // counts real parses. Loads of an unchanged file share one parse, yet each load gets a
    // separate rack stamped with its own serverIndex.
    void cacheParsesOncePerChange()
    {
        const QString path = writeRackFile(QStringLiteral("cached.xml"),
                                           QStringLiteral("<stativ count='2' rowCount='3'><block row='1' col='0' type='9' numbL='4'>"
                                                          "<charge num='3' type='2' facil='21' status='2'/></block></stativ>"));
        RackFileCache cache;
        const RackFileCache::Result first = cache.load(path, 0);
        const RackFileCache::Result second = cache.load(path, 5);
        QCOMPARE(cache.parses(), 1);
        QVERIFY(first.rack && second.rack && first.rack != second.rack);
        QCOMPARE(second.rack->serverIndex, 5);
        QCOMPARE(RackFile::describe(*first.rack), RackFile::describe(*second.rack));
        // Each load is a copy of its own, as a new read of the file is.
        first.rack->FindBlock(1, 0)->charges[3].status = 1;
        QCOMPARE(int(second.rack->FindBlock(1, 0)->charges[3].status), 2);
        // A fresh load after the edit still sees status 2, so the cache kept its own parsed rack
        // and hands out copies of it.
        QCOMPARE(int(cache.load(path, 0).rack->FindBlock(1, 0)->charges[3].status), 2);
        QCOMPARE(cache.parses(), 1);

        // A changed file is parsed again; a fault is told when it is parsed, not at every copy.
        writeRackFile(QStringLiteral("cached.xml"), QStringLiteral("<stativ count='1'><block row='2' type='9'><charge facil='zz'/></block></stativ>"));
        // The bad facil makes the parse fail, yet a rack is still returned alongside the error.
        const RackFileCache::Result faulty = cache.load(path, 0);
        QCOMPARE(cache.parses(), 2);
        QVERIFY(!faulty.error.isEmpty());
        QVERIFY(faulty.rack);
        const RackFileCache::Result again = cache.load(path, 0);
        QVERIFY(again.error.isEmpty());
        QCOMPARE(cache.parses(), 2);
        QFile::remove(path);
        QVERIFY(!cache.load(path, 0).rack);
    }
};

QTEST_GUILESS_MAIN(RackFileTest)
#include "RackFileTest.moc"
