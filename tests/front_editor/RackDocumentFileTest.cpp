/*
 * Tests RackDocumentFile saving and opening of rack documents. board fills every field of a TEZ,
 * catalogue derives a picture record from a name, and block makes a RackBlock of fresh slots,
 * applies preset by type, then sets the module number. threeRacks assembles a document covering
 * exported and unexported boards; writesTheExportTable compares its saved bytes with a data file,
 * and readsBackWhatItWrote opens that file through preset, checks the summary and saves it again
 * to the same bytes. The reading table feeds XML written by writeFile and compares summary or the
 * error text; further tests check the calls the opener makes to the preset function, warnings, gap
 * blocks and failures.
 */
#include "front_editor/RackDocumentFile.h"
#include "front_editor/RackDocumentStrings.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The editor's rack files: the export table and attribute order against a literal file, reading
// back through the presets, and the refusals that keep the open document.
class RackDocumentFileTest : public QObject {
    Q_OBJECT

private:
    // One temporary directory for the test object; writeFile overwrites in.xml in it for every
    // call.
    QTemporaryDir dir_;

    // Fields not set here keep the TEZ default.
    static TEZ board(const QString &name, int height, int width, const QString &pic, const QString &full, int ph, int pw,
                     quint8 chargeType, quint8 facil)
    {
        TEZ t;
        t.name = name;
        t.height = height;
        t.width = width;
        t.picFileName = pic;
        t.picFullFileName = full;
        t.picHeight = ph;
        t.picWidth = pw;
        t.chargeType = chargeType;
        t.facil = facil;
        return t;
    }

    static TEZ catalogue(const QString &name, int height, quint8 chargeType, quint8 facil)
    {
        const QString file = name.toLower() + QStringLiteral(".jpg");
        // One cell wide, picture named after the lower-cased name under /st/Front/tez/, 18 pixels
        // wide, 125 high for height 3 and 250 otherwise; for example catalogue("JQ", 6, 1, 0x0A)
        // gives jq.jpg, 250 high.
        return board(name, height, 1, file, QStringLiteral("/st/Front/tez/") + file, height == 3 ? 125 : 250, 18, chargeType, facil);
    }

    // A stand-in for the editor's presets, enough to tell preset boards from the file's charges.
    // Like the real ones, it leaves the facility bytes as they were.
    static void preset(RackBlock &b, quint8 type)
    {
        auto place = [&b](size_t slot, const QString &name, int height, int width, const char *pic, int pw, quint8 chargeType) {
            // A slot beyond the block's size is skipped, so a preset can run on a block of any
            // slot count; slot 24 is filled only in 25-slot blocks.
            if (slot >= b.slotRecords.size())
                return;
            const quint8 facil = b.slotRecords[slot].facil;
            b.slotRecords[slot] = board(name, height, width, QStringLiteral("pic"), QLatin1String(pic), height == 3 ? 125 : 250, pw, chargeType, facil);
        };
        // Types 9, 10 and 6 place boards; the other listed types keep fresh slots but still record
        // their type.
        switch (type) {
        case 9:
            place(0, QStringLiteral("PNV1"), 6, 2, "/st/Front/b1.jpg", 40, 0);
            place(11, QStringLiteral("LBR"), 6, 1, "/st/Front/tez/lbr.jpg", 20, 2);
            place(12, QStringLiteral("LBR"), 6, 1, "/st/Front/tez/lbr.jpg", 20, 2);
            place(22, QStringLiteral("PNV1"), 6, 2, "/st/Front/b3.jpg", 40, 0);
            break;
        case 10:
            place(0, QStringLiteral("GMV640"), 6, 1, "/st/Front/tqa.jpg", 20, 0);
            place(24, QStringLiteral("GMV640"), 6, 1, "/st/Front/tqa.jpg", 20, 0);
            place(11, QStringLiteral("LBR9"), 6, 1, "/st/Front/tez/lbr9.jpg", 20, 8);
            place(12, QStringLiteral("LBR9"), 6, 1, "/st/Front/tez/lbr9.jpg", 20, 8);
            break;
        case 6:
            place(0, QStringLiteral("HRT"), 3, 4, "/st/Front/hrt1.jpg", 60, 0);
            place(12, QStringLiteral("HRT"), 3, 4, "/st/Front/hrt1.jpg", 60, 0);
            break;
        case 1: case 3: case 4: case 5: case 7: case 8:
            break;
        default:
            // Leaving here keeps the block's earlier type, which the reading table shows as 0 for
            // types 2 and 42.
            return; // no preset: the type is not stored either
        }
        b.type = type;
    }

    static RackBlock block(quint8 type, quint8 module, int slotCount = 24)
    {
        RackBlock b;
        // Slots start fresh before the preset runs; the module number is set after it.
        b.slotRecords.assign(size_t(slotCount), TEZ::fresh());
        preset(b, type);
        b.moduleNumber = module;
        return b;
    }

    // Three racks holding every export range, boards that are exported and boards that are not.
    static RackDocument threeRacks()
    {
        RackDocument d;
        d.racks.resize(3);
        // Type 9 places PNV1 at slots 0 and 22 and LBR at 11 and 12 before the test changes them.
        RackBlock pnv1 = block(9, 5);
        pnv1.slotRecords[2] = catalogue(QStringLiteral("JQ"), 6, 1, 0x0A);
        // Facilities set on the preset LBR slots after the preset ran; slot 11 reads back as 35
        // (0x23).
        pnv1.slotRecords[11].facil = 0x23;
        pnv1.slotRecords[12].facil = 0xFF;
        pnv1.slotRecords[15] = catalogue(QString(), 6, 1, 0x01); // no name: not exported
        // Quote and ampersand in the name exercise XML escaping; height 0 gives picture height 0
        // when read back.
        pnv1.slotRecords[17] = board(QStringLiteral("Плата 'A&B'"), 0, 0, {}, {}, 0, 0, 3, 0);
        pnv1.slotRecords[23] = catalogue(QStringLiteral("JQ"), 6, 1, 0xFF); // outside slotRecords 2 to 21
        RackBlock hrt = block(6, 120);
        hrt.slotRecords[3] = catalogue(QStringLiteral("JQ"), 3, 1, 0xFF); // outside both ranges
        // Full paths with backslashes, written out and expected back unchanged.
        hrt.slotRecords[4] = board(QStringLiteral("HRTE"), 3, 1, QStringLiteral("hrte.jpg"), QStringLiteral("C:\\Panoral\\front\\tez\\hrte.jpg"), 125, 18, 4, 0x1F);
        // Written with facility 0x33, this board reads back with facility 0 while HRTE in slot 4
        // keeps 0x1F.
        hrt.slotRecords[16] = board(QStringLiteral("HRT4"), 3, 2, QStringLiteral("hrt4.jpg"), QStringLiteral("C:\\Panoral\\front\\tez\\hrt4.jpg"), 125, 36, 7, 0x33);
        // Charge type 0 is not a charge, and this board is absent from the read-back summary.
        hrt.slotRecords[20] = catalogue(QStringLiteral("Photo"), 3, 0, 0xFF); // not a charge
        d.racks[0].blocks = {pnv1, hrt};

        // Built with 25 slots so the preset's slot 24 exists.
        RackBlock gmv = block(10, 7, 25); // its LBR9 boards keep facility FF
        // Read back, slot 24 holds the preset's GMV640 rather than JQ11.
        gmv.slotRecords[24] = catalogue(QStringLiteral("JQ11"), 6, 9, 0xFF); // slot 24: never exported
        d.racks[1].blocks = {gmv};

        RackBlock none = block(0, 0);
        // In a type 0 block both slot 0 and slot 23 come back, unlike slot 23 of the type 9 block.
        none.slotRecords[0] = catalogue(QStringLiteral("KUV"), 6, 3, 0xFF);
        none.slotRecords[23] = catalogue(QStringLiteral("ZOPT"), 6, 6, 0x01);
        // Module 255, the largest value that fits in 8 bits.
        RackBlock drq = block(7, 255);
        drq.slotRecords[3] = catalogue(QStringLiteral("WYD3"), 3, 5, 0x02);
        // Written with facility 0x44, this JQ reads back with facility 0, while WYD3 in slot 3
        // keeps 2.
        drq.slotRecords[20] = catalogue(QStringLiteral("JQ"), 3, 1, 0x44);
        RackBlock sgn = block(8, 1);
        sgn.slotRecords[10] = catalogue(QStringLiteral("ZOPT"), 3, 6, 0xFF);
        sgn.slotRecords[13] = catalogue(QStringLiteral("KUV"), 3, 3, 0x10);
        d.racks[2].blocks = {none, drq, sgn};
        return d;
    }

    // Gives an empty array when the file cannot be opened, so a missing file compares unequal to a
    // written one.
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every block as "col,row type module slot-count", then its named slotRecords.
    static QString summary(const RackDocument &d)
    {
        // Rack index first, then block index: a block at row r of rack c prints as "c,r".
        QString out;
        for (size_t c = 0; c < d.racks.size(); ++c) {
            for (size_t r = 0; r < d.racks[c].blocks.size(); ++r) {
                const RackBlock &b = d.racks[c].blocks[r];
                out += QStringLiteral("%1,%2 type=%3 module=%4 slots=%5\n").arg(c).arg(r).arg(b.type).arg(b.moduleNumber).arg(b.slotRecords.size());
                for (size_t s = 0; s < b.slotRecords.size(); ++s)
                    if (!b.slotRecords[s].name.isEmpty())
                        out += QStringLiteral("  %1 %2 type=%3 facil=%4\n").arg(s).arg(b.slotRecords[s].name).arg(b.slotRecords[s].chargeType)
                                   .arg(b.slotRecords[s].facil);
            }
        }
        return out;
    }

    // Text goes through CodePage::toCp1251, so Cyrillic names reach the reader as single-byte
    // Windows-1251; qFatal ends the whole run when the file cannot be written.
    QString writeFile(const QString &text)
    {
        const QString path = dir_.filePath(QStringLiteral("in.xml"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(CodePage::toCp1251(text));
        return path;
    }

private Q_SLOTS:
    void writesTheExportTable()
    {
        const QString path = dir_.filePath(QStringLiteral("three.xml"));
        QString error;
        QVERIFY2(RackDocumentFile::SaveRackDocument(threeRacks(), path, &error), qPrintable(error));
        // A byte comparison: element and attribute order, escaping and encoding must all match the
        // data file exactly.
        QCOMPARE(readBytes(path), readBytes(QFINDTESTDATA("data/three-racks.expected")));
    }

    void numbR()
    {
        // "100" followed by the decimal number: 7 gives "1007", 120 gives "100120", 0 gives
        // "1000".
        QCOMPARE(RackDocumentFile::numbR(7), QStringLiteral("1007"));
        QCOMPARE(RackDocumentFile::numbR(120), QStringLiteral("100120"));
        QCOMPARE(RackDocumentFile::numbR(0), QStringLiteral("1000"));
    }

    void readsBackWhatItWrote()
    {
        const QString source = QFINDTESTDATA("data/three-racks.expected");
        QString error;
        // preset is passed as the function the opener calls for each block it builds.
        const std::optional<RackDocument> d = RackDocumentFile::OpenRackDocument(source, &preset, &error);
        QVERIFY2(d, qPrintable(error));
        QCOMPARE(d->fileName, source);
        // Preset boards appear with facility 255 although they are not in the file, and unexported
        // boards such as JQ in slot 23 and Photo are gone.
        QCOMPARE(summary(*d), QStringLiteral("0,0 type=9 module=5 slots=24\n"
                                             "  0 PNV1 type=0 facil=255\n"
                                             "  2 JQ type=1 facil=10\n"
                                             "  11 LBR type=2 facil=35\n"
                                             "  12 LBR type=2 facil=255\n"
                                             "  17 Плата 'A&B' type=3 facil=0\n"
                                             "  22 PNV1 type=0 facil=255\n"
                                             "0,1 type=6 module=120 slots=24\n"
                                             "  0 HRT type=0 facil=255\n"
                                             "  4 HRTE type=4 facil=31\n"
                                             "  12 HRT type=0 facil=255\n"
                                             "  16 HRT4 type=7 facil=0\n"
                                             "1,0 type=10 module=7 slots=25\n"
                                             "  0 GMV640 type=0 facil=255\n"
                                             "  11 LBR9 type=8 facil=255\n"
                                             "  12 LBR9 type=8 facil=255\n"
                                             "  24 GMV640 type=0 facil=255\n"
                                             "2,0 type=0 module=0 slots=24\n"
                                             "  0 KUV type=3 facil=255\n"
                                             "  23 ZOPT type=6 facil=1\n"
                                             "2,1 type=7 module=255 slots=24\n"
                                             "  3 WYD3 type=5 facil=2\n"
                                             "  20 JQ type=1 facil=0\n"
                                             "2,2 type=8 module=1 slots=24\n"
                                             "  10 ZOPT type=6 facil=255\n"
                                             "  13 KUV type=3 facil=16\n"));
        const TEZ &hrte = d->racks[0].blocks[1].slotRecords[4];
        QCOMPARE(hrte.picFullFileName, QStringLiteral("C:\\Panoral\\front\\tez\\hrte.jpg")); // kept as written
        QCOMPARE(hrte.height, 3);
        QCOMPARE(hrte.picWidth, 18);
        QCOMPARE(d->racks[0].blocks[0].slotRecords[17].picHeight, 0);

        // Saving what was read gives the same file: everything exported came back.
        const QString again = dir_.filePath(QStringLiteral("again.xml"));
        QVERIFY(RackDocumentFile::SaveRackDocument(*d, again));
        // Same bytes again: nothing the writer exports was lost on reading.
        QCOMPARE(readBytes(again), readBytes(source));
    }

    void reading_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("result"); // the summary, or "error: " and the message
        const QString head = QStringLiteral("<stativ ver='m2'>");
        // Without a ver attribute the document is refused.
        QTest::newRow("no ver") << "<stativ count='1'><block row='0' col='0' type='1' ChargeCount='24'/></stativ>"
                                << "error: Несовместимая версия документа";
        // The attribute name may be in any letter case, and even an empty value passes.
        QTest::newRow("ver in any case, any value") << "<stativ VER=''><block row='0' col='0' type='1' ChargeCount='24'/></stativ>"
                                                    << "0,0 type=1 module=0 slots=24\n";
        QTest::newRow("no stativ") << "<rack ver='m2'/>" << "error: Node \"stativ\" not found";
        QTest::newRow("malformed") << "<stativ ver='m2'><block></stativ>"
                                   << "error: End tag name \"stativ\" does not match start tag name \"block\"";
        const QString bad = QStringLiteral("error: Атрибут \"%1\" элемента \"block\" отсутствует или неверен");
        QTest::newRow("no row") << head + "<block col='0' type='1' ChargeCount='24'/></stativ>" << bad.arg("row");
        QTest::newRow("no col") << head + "<block row='0' type='1' ChargeCount='24'/></stativ>" << bad.arg("col");
        QTest::newRow("no type") << head + "<block row='0' col='0' ChargeCount='24'/></stativ>" << bad.arg("type");
        QTest::newRow("no ChargeCount") << head + "<block row='0' col='0' type='1'/></stativ>" << bad.arg("ChargeCount");
        QTest::newRow("row not a number") << head + "<block row='x' col='0' type='1' ChargeCount='24'/></stativ>" << bad.arg("row");
        // Column 16 is refused; row 8 in the next row is refused likewise.
        QTest::newRow("17th rack") << head + "<block row='0' col='16' type='1' ChargeCount='24'/></stativ>" << bad.arg("col");
        QTest::newRow("9th block") << head + "<block row='8' col='0' type='1' ChargeCount='24'/></stativ>" << bad.arg("row");
        QTest::newRow("negative col") << head + "<block row='0' col='-1' type='1' ChargeCount='24'/></stativ>" << bad.arg("col");
        // A slot count far too large is refused, and so are 12 slots for type 9, while 24 and 25
        // pass elsewhere.
        QTest::newRow("too many slots") << head + "<block row='0' col='0' type='1' ChargeCount='100000000'/></stativ>" << bad.arg("ChargeCount");
        QTest::newRow("too few slots") << head + "<block row='0' col='0' type='9' ChargeCount='12'/></stativ>" << bad.arg("ChargeCount");
        // A bad block after a good one still refuses the whole document, with no partial result.
        QTest::newRow("later bad block refuses all")
            << head + "<block row='0' col='0' type='1' ChargeCount='24'/><block row='1' col='0' ChargeCount='24'/></stativ>" << bad.arg("type");
        QTest::newRow("facil not hexadecimal")
            << head + "<block row='0' col='0' type='0' ChargeCount='24'><charge pos='1' name='JQ' facil='zz'/></block></stativ>"
            << "error: Значение \"zz\" не является шестнадцатеричным числом";

        // The module number is cut to 8 bits: 300 becomes 300 - 256 = 44.
        QTest::newRow("module number in 8 bits")
            << head + "<block row='0' col='0' type='5' ChargeCount='24' numbL='300'/><block row='1' col='0' type='1' ChargeCount='24'/></stativ>"
            << "0,0 type=5 module=44 slots=24\n0,1 type=1 module=0 slots=24\n";
        // Type 258 becomes 2 and facility 0x1A5 becomes 0xA5 = 165; charges outside 0 to 23,
        // unnamed ones and "Charge" are dropped.
        QTest::newRow("charges")
            << head + "<block row='0' col='0' type='0' ChargeCount='24'>"
                      "<charge pos='30' name='far' type='1'/>"    // beyond the slots
                      "<charge pos='-1' name='before' type='1'/>" // before them
                      "<charge pos='5' type='1'/>"                // no name: skipped
                      "<charge pos='6' name='dflt'/>"             // type 0, facility FF
                      "<charge pos='7' name='cut' type='258' facil='1A5'/>" // both in 8 bits
                      "<Charge pos='8' name='case' type='1'/>"    // element names are exact
                      "<charge name='zero' type='2' facil='0A'/>" // pos defaults to 0
                      "</block></stativ>"
            << "0,0 type=0 module=0 slots=24\n  0 zero type=2 facil=10\n  6 dflt type=0 facil=255\n  7 cut type=2 facil=165\n";
        // "Block" with a capital letter is ignored, so no row 2 exists in rack 0.
        QTest::newRow("writer order")
            << head + "<block row='0' col='0' type='1' ChargeCount='24'/><block row='1' col='0' type='3' ChargeCount='24'/>"
                      "<Block row='2' col='0' type='3' ChargeCount='24'/><block row='0' col='1' type='10' ChargeCount='25'/></stativ>"
            << "0,0 type=1 module=0 slots=24\n0,1 type=3 module=0 slots=24\n1,0 type=10 module=0 slots=25\n"
               "  0 GMV640 type=0 facil=255\n  11 LBR9 type=8 facil=255\n  12 LBR9 type=8 facil=255\n  24 GMV640 type=0 facil=255\n";
        // The document grows to every position named, whatever the order; a position named twice
        // keeps its last description.
        QTest::newRow("out of order")
            << head + "<block row='1' col='1' type='3' ChargeCount='24'/><block row='0' col='1' type='1' ChargeCount='24'/>"
                      "<block row='0' col='0' type='5' ChargeCount='24'/><block row='0' col='1' type='4' ChargeCount='24'/></stativ>"
            << "0,0 type=5 module=0 slots=24\n1,0 type=4 module=0 slots=24\n1,1 type=3 module=0 slots=24\n";
        // A block at rack 1, row 1 creates rack 0 with one fresh block and a fresh row 0 in rack
        // 1.
        QTest::newRow("gaps get fresh blocks")
            << head + "<block row='1' col='1' type='1' ChargeCount='24'/></stativ>"
            << "0,0 type=0 module=0 slots=24\n1,0 type=0 module=0 slots=24\n1,1 type=1 module=0 slots=24\n";
        // An empty document still yields one fresh block at 0,0.
        QTest::newRow("no blocks") << "<stativ ver='m2'/>" << "0,0 type=0 module=0 slots=24\n";
        // The preset function decides what an unknown type keeps (this one keeps nothing).
        QTest::newRow("unknown types go to the preset")
            << head + "<block row='0' col='0' type='2' ChargeCount='24'/><block row='1' col='0' type='42' ChargeCount='24'/></stativ>"
            << "0,0 type=0 module=0 slots=24\n0,1 type=0 module=0 slots=24\n";
        // A type beyond 8 bits would otherwise be cut into another type (266 into GMV640).
        QTest::newRow("type beyond 8 bits") << head + "<block row='0' col='0' type='266' ChargeCount='24'/></stativ>" << bad.arg("type");
    }

    void reading()
    {
        QFETCH(QString, xml);
        QFETCH(QString, result);
        QString error;
        const std::optional<RackDocument> d = RackDocumentFile::OpenRackDocument(writeFile(xml), &preset, &error);
        // One string compares success and failure: the summary, or "error: " and the message.
        QCOMPARE(d ? summary(*d) : QStringLiteral("error: ") + error, result);
    }

    void presetSeesTheFileSlots()
    {
        struct Call {
            quint8 type;
            size_t slotCount;
            bool allEmpty;
        };
        std::vector<Call> calls;
        // Records the type, slot count and whether all slots are fresh at the moment of the call,
        // then names slot 3.
        auto record = [&calls](RackBlock &b, quint8 type) {
            bool empty = true;
            for (const TEZ &t : b.slotRecords)
                empty = empty && t == TEZ::fresh();
            calls.push_back({type, b.slotRecords.size(), empty});
            b.slotRecords[3].name = QStringLiteral("from preset");
        };
        // Block 0 gets its module number from numbL; block 1 has an unknown type and a charge at
        // slot 3.
        const QString path = writeFile(QStringLiteral(
            "<stativ ver='m2'><block row='0' col='0' type='10' ChargeCount='25' numbL='4'/>"
            "<block row='1' col='0' type='42' ChargeCount='24'><charge pos='3' name='from file'/></block></stativ>"));
        // No error string is passed; only the returned document is checked.
        const std::optional<RackDocument> d = RackDocumentFile::OpenRackDocument(path, record);
        QVERIFY(d);
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls[0].type, quint8(10));
        QCOMPARE(calls[0].slotCount, size_t(25));
        // The preset sees all 25 slots already sized and fresh, before any charge from the file.
        QVERIFY(calls[0].allEmpty);
        QCOMPARE(calls[1].type, quint8(42));
        QCOMPARE(d->racks[0].blocks[0].slotRecords[3].name, QStringLiteral("from preset"));
        QCOMPARE(d->racks[0].blocks[0].moduleNumber, quint8(4));
        // The file's charge overwrites what the preset put in slot 3, while block 0, with no
        // charges, keeps the preset's name.
        QCOMPARE(d->racks[0].blocks[1].slotRecords[3].name, QStringLiteral("from file")); // charges come after the preset
    }

    // What the editor reads but cannot keep as given is named, block by block.
    void readingWarnings()
    {
        QStringList warnings;
        const std::optional<RackDocument> d = RackDocumentFile::OpenRackDocument(
            writeFile(QStringLiteral("<stativ ver='m2'>"
                                     "<block row='0' col='0' type='42' ChargeCount='24'>"
                                     "<charge pos='30' name='far' type='1'/><charge pos='-1' name='before' type='1'/></block>"
                                     "<block row='0' col='0' type='1' ChargeCount='24'/>"
                                     "<block row='1' col='0' type='2' ChargeCount='24'/></stativ>")),
            &preset, nullptr, &warnings);
        QVERIFY(d);
        QCOMPARE(warnings, QStringList({QStringLiteral("Статив 0, блок 0: неизвестный тип блока 42, он сохраняется как есть"),
                                        QStringLiteral("Статив 0, блок 0: плата \"far\" в месте 30 вне блока из 24 мест пропущена"),
                                        QStringLiteral("Статив 0, блок 0: плата \"before\" в месте -1 вне блока из 24 мест пропущена"),
                                        QStringLiteral("Статив 0, блок 0 описан в файле дважды: взято последнее описание")}));
    }

    void gapBlocksAreFresh()
    {
        const std::optional<RackDocument> d = RackDocumentFile::OpenRackDocument(
            writeFile(QStringLiteral("<stativ ver='m2'><block row='1' col='0' type='1' ChargeCount='24'/></stativ>")), &preset);
        QVERIFY(d);
        // Rack 0, row 0 is not in the file; the block read sits at row 1.
        const RackBlock &gap = d->racks[0].blocks[0];
        QCOMPARE(gap.slotRecords.size(), size_t(24));
        for (const TEZ &t : gap.slotRecords)
            QCOMPARE(t.facil, quint8(0xFF));
        // The block read from the file starts from fresh slots too.
        QCOMPARE(d->racks[0].blocks[1].slotRecords[5], TEZ::fresh());
    }

    void failuresKeepNothing()
    {
        QString error;
        // A missing file gives no document and an error beginning "Cannot open file".
        QVERIFY(!RackDocumentFile::OpenRackDocument(dir_.filePath(QStringLiteral("absent.xml")), &preset, &error));
        QVERIFY(error.startsWith(QLatin1String("Cannot open file")));
        // A missing folder makes the save fail with "Cannot create file".
        QVERIFY(!RackDocumentFile::SaveRackDocument(threeRacks(), dir_.filePath(QStringLiteral("no/dir/x.xml")), &error));
        QVERIFY(error.startsWith(QLatin1String("Cannot create file")));
    }
};

QTEST_GUILESS_MAIN(RackDocumentFileTest)
#include "RackDocumentFileTest.moc"
