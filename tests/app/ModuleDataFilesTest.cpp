/*
 * Tests the fixed-size binary records of the module and subscriber data files, and the
 * save-and-restore cycle built on them. Byte-exact tests encode hand-filled items, compare them
 * with literal bytes at the layout's offsets, then decode and re-encode them. Validation and
 * reading tests pass crafted, cut or damaged bytes through isValid, decode and
 * SavedRecords::forEachRecord. Station-level tests use StationFixture to write files, restart,
 * drive ModuleRegistry through AddModule, findOrAddSubscriber and SetModuleState, then close or
 * restart. After that they inspect the files on disk, the emitted signals and the event log. Order
 * matters throughout: files must exist before a restart for startup to see them, and closing or
 * restarting is what writes the saved pair.
 */
#include "StationFixture.h"

#include "app/ModuleDataFiles.h"
#include "app/ModuleDataPair.h"

#include <QDir>
#include <QRegularExpression>

#include <QFileInfo>
#include <QSignalSpy>

namespace {

// Writes literal bytes (hexadecimal, blanks allowed) into buf at offset.
void patch(QByteArray &buf, int offset, const char *hex)
{
    // Blanks are removed before decoding, so hex groups can be spaced for reading: "02 3437
    // 000000" becomes the six bytes 02 34 37 00 00 00.
    const QByteArray b = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    // The replaced span and the new bytes have the same length, so the buffer keeps its size and
    // only the bytes at offset change.
    buf.replace(offset, b.size(), b);
}

// A module record filled by hand, with its file record as literal bytes at the offsets of the layout.
void handBuiltModule(TModulesCollectionItem &m, QByteArray &expected)
{
    // Values sit at the first and last entry of each table, so a wrong offset or length for any
    // table moves a byte that the expected buffer pins down.
    m.serverNr = 2;
    m.moduleNr = 7;
    // Numbers are stored little-endian in four bytes, so 0x7FFFFFFF appears as ff ff ff 7f at
    // offset 8.
    m.KoMask = 0x7FFFFFFF;
    // Each prefix slot is a length byte plus five characters, six bytes in all: prefix 127 starts
    // at 12 + 127 × 6 = 774, and the area ends at 780.
    m.prefixTable = QStringList(128, QString());
    m.prefixTable[0] = QStringLiteral("47");
    m.prefixTable[127] = QStringLiteral("12345");
    // Bytes 1 to 19 fill the 19-byte class-of-service record that starts right after the prefix
    // area.
    for (int k = 0; k < 19; ++k)
        m.koRecords[0][size_t(k)] = quint8(k + 1);
    // Offset 1691 is the last byte before the block table, so this entry pins the end of the
    // class-of-service area.
    m.koPrevious[23][18] = 0xAA;
    // Block-table entries are two bytes little-endian: entry 255 lands at 1692 + 255 × 2 = 2202
    // and is written as ef be.
    m.blockTable[0] = 0x1234;
    m.blockTable[255] = 0xBEEF;
    m.packetTable[0] = 0x11;
    m.groupTable[255] = 0x22;
    // The 128-line table starts at 2716, directly after the last group-table byte, so index 1
    // lands on 2717.
    m.table128[1] = 0x33;
    m.packetCopyB[0] = 0x44;
    m.packetCopyA[0] = 0x55;
    // Offset 3611 is the byte just before the IK/VK records, so the last nibble entry closes the
    // service area.
    m.serviceNibbles[127] = 0x66;
    // IK/VK records are 72 bytes each from 3612: record 255, byte 71 is at 3612 + 255 × 72 + 71 =
    // 22043, and the area ends at 22044.
    m.ikVkTable[0][0] = 0x77;
    m.ikVkTable[255][71] = 0x88;
    m.reservedFlag = 1;
    // The black-list digits field runs from 22045 to 22301: a length byte, then room for 255
    // characters.
    m.blackListDigits = QStringLiteral("2345");
    // The length byte counts encoded bytes, which is 2 here because each character takes one byte
    // in Windows-1251.
    m.blackListCode = QStringLiteral("Я7");
    // The area is zeroed first so the bytes left untouched match the zeros of the expected buffer;
    // byte 4851 lands at 22557 + 4851 = 27408.
    m.lbr8Area.fill(0);
    m.lbr8Area[0] = 0xFF;
    m.lbr8Area[4851] = 0x82;
    // The ISDN count is a single byte at 27409, and its 127-byte area runs from 27410 to the
    // record end: index 126 is at 27536.
    m.isdnCount = 3;
    m.isdnBytes[126] = 0x99;
    // Not part of the file.
    m.bytes128[0] = 0xEE;
    // The name and the memory image leave no trace in the expected bytes either, so encode must
    // ignore them for the comparison to pass.
    m.name = QStringLiteral("7 - Узел");
    m.memoryImage = QByteArray(16, '\x5A');

    // 27537 bytes is the whole record, the size that moduleRecordIsByteExact checks against
    // ModuleDataFile::kRecordSize.
    expected = QByteArray(27537, '\0');
    patch(expected, 0, "02000000");            // server number
    patch(expected, 4, "07000000");            // module number
    patch(expected, 8, "ffffff7f");            // KoMask
    patch(expected, 12, "02 3437 000000");     // prefix 0: "47"
    patch(expected, 774, "05 3132333435");     // prefix 127: "12345"
    patch(expected, 780, "0102030405060708090a0b0c0d0e0f10111213");   // class of service 0, current
    patch(expected, 1691, "aa");               // previous class of service 23, byte 18
    patch(expected, 1692, "3412");             // block table 0
    patch(expected, 2202, "efbe");             // block table 255
    patch(expected, 2204, "11");               // packet table 0
    patch(expected, 2715, "22");               // group table 255
    patch(expected, 2717, "33");               // 128-line table 1
    patch(expected, 2972, "44");               // packet copy B 0
    patch(expected, 3228, "55");               // packet copy A 0
    patch(expected, 3611, "66");               // service nibble 127
    patch(expected, 3612, "77");               // IK/VK record 0, byte 0
    patch(expected, 22043, "88");              // IK/VK record 255, byte 71
    patch(expected, 22044, "01");              // reserved flag
    patch(expected, 22045, "04 32333435");     // black-list digits "2345"
    patch(expected, 22301, "02 df37");         // black-list code "Я7" in Windows-1251
    patch(expected, 22557, "ff");              // LBR8 area byte 0
    patch(expected, 27408, "82");              // LBR8 area byte 4851
    patch(expected, 27409, "03");              // ISDN count
    patch(expected, 27536, "99");              // ISDN byte 126
}

// A valid module record of server and module whose tables are filled with one byte (texts empty).
QByteArray moduleRecord(int server, int module, char fill)
{
    // Only the table span from 780 to the reserved flag at 22044 is filled; prefixes and black
    // lists keep zero lengths, and the all-zero record passes validation.
    QByteArray r(ModuleDataFile::kRecordSize, '\0');
    r.replace(780, 22044 - 780, QByteArray(22044 - 780, fill));
    // Each number becomes one hex byte followed by three zero bytes, a little-endian 32-bit value
    // for 0 to 255: server 3 gives 03 00 00 00.
    const QByteArray numbers = QByteArray::fromHex(QByteArray::number(server, 16).rightJustified(2, '0') + "000000"
                                                   + QByteArray::number(module, 16).rightJustified(2, '0') + "000000");
    r.replace(0, 8, numbers);
    return r;
}

TSubscrCollectionItem handBuiltSubscriber()
{
    TSubscrCollectionItem s;
    s.groupPosition = 0x0102;
    s.packetNumber = 3;
    s.lineNumber = 320;
    s.prefixIndex = 4;
    s.tensUnits = 56;
    s.cliCategory = 9;
    s.classOfService = 261;
    s.fieldR1E = -2;
    s.banDepartmental = 1;
    s.banLongDistance = 1;
    s.lineType = 2;
    s.numberCount = 3;
    s.bit9Flag = 1;
    s.prevPrefixIndex = 5;
    s.prevTensUnits = 57;
    s.prevCliCategory = 8;
    s.prevClassOfService = 7;
    s.prevNumberCount = 1;
    s.prevBanLocal = 1;
    // The key-password field has a length byte plus four byte slots; "12Я" takes three of them,
    // and the fourth stays zero.
    s.keyPassword = QStringLiteral("12Я");
    // The ten service flags fill bytes 47 to 56, one 0 or 1 per byte.
    s.serviceFlags = {1, 0, 1, 0, 0, 0, 0, 0, 1, 1};
    s.equipped = 1;
    s.lineBoardType = 5;
    s.notMonitored = 1;
    // Not part of the file.
    s.savedClassOfService = 30;
    // The directory entry is outside the record too; the decoded item reports no directory.
    s.editDirectory().lastName = QStringLiteral("Иванов");
    return s;
}

// The 61-byte subscriber record as SubscriberDataFile::encode(handBuiltSubscriber(), 2, 7) must
// produce it: the server and module numbers come from encode's arguments, not from the item.
const QByteArray kSubscriberRecord = QByteArray::fromHex(
    "02000000"      // 0 server number
    "07000000"      // 4 module number
    "0201"          // 8 group position
    "0300"          // 10 packet number
    "4001"          // 12 line number 320
    "0400"          // 14 prefix index
    "3800"          // 16 tens and units 56
    "09"            // 18 CLI category
    "0501"          // 19 class of service 261
    "feff"          // 21 field from r[0x1E], -2
    "01" "00" "01"  // 23 bans: departmental, local, long distance
    "02" "03" "01"  // 26 line type, number count, bit 9 flag
    "0500"          // 29 previous prefix index
    "3900"          // 31 previous tens and units
    "08"            // 33 previous CLI category
    "0700"          // 34 previous class of service
    "00" "01" "00"  // 36 previous line type, number count, bit 9 flag
    "00" "01" "00"  // 39 previous bans
    "03 3132df 00"  // 42 key-password "12Я"
    "01000100000000000101"  // 47 service flags
    "01"            // 57 equipped
    "00"            // 58 previous equipped
    "05"            // 59 line board type
    "01");          // 60 not monitored

// Given to every StationFixture as its second argument: sections for modules 2:7 (with a Name
// key), 2:8 and 3:1.
const QString kSection = QStringLiteral("[2:7]\r\nName=Узел\r\n[2:8]\r\n[3:1]\r\n");

// Compares two records and names the first offset where they differ (a 27 KB dump says nothing).
#define COMPARE_BYTES(actual, expected)                                                                      \
    do {                                                                                                     \
        const QByteArray a_ = (actual), e_ = (expected);                                                     \
        qsizetype at_ = 0;                                                                                   \
        while (at_ < a_.size() && at_ < e_.size() && a_[at_] == e_[at_])                                     \
            ++at_;                                                                                           \
        QVERIFY2(a_ == e_, qPrintable(QStringLiteral("sizes %1/%2, first difference at offset %3")           \
                                          .arg(a_.size()).arg(e_.size()).arg(at_)));                         \
    } while (false)

} // namespace

// QTest runs the private slots in declaration order, and each _data slot supplies the rows for the
// slot of the same name without the suffix.
class ModuleDataFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moduleRecordIsByteExact();
    void subscriberRecordIsByteExact();
    void isdnCountReadsBackSignExtended();
    void oversizedTextLengthStaysInsideItsField();
    void truncatedLastRecordIsNotRead();
    void recordsAcrossReadBlocks();

    void nothingReadLeavesFilesUntouched();
    void savedDataIsRestoredAtFirstRun();
    void moduleWithoutSubscribersIsReadAnew();
    void modulesNotReachedAreCarriedOver();
    void noSaveOrRestoreWhenOptionOff();
    void saveFailureIsReportedAndCloseCompletes();

    void recordValidation_data();
    void recordValidation();
    void cutReadKeepsTheEarlierRecords_data();
    void cutReadKeepsTheEarlierRecords();
    void pairCompletedAfterAKill_data();
    void pairCompletedAfterAKill();
    void mismatchedPairIsRefused();
    void damagedRecordsAreDropped_data();
    void damagedRecordsAreDropped();
};

// Comparing the re-encoded decode result with the expected bytes checks that decode restores every
// field encode writes, not only the few compared one by one.
void ModuleDataFilesTest::moduleRecordIsByteExact()
{
    TModulesCollectionItem m;
    QByteArray expected;
    handBuiltModule(m, expected);
    const QByteArray record = ModuleDataFile::encode(m);
    QCOMPARE(record.size(), ModuleDataFile::kRecordSize);
    COMPARE_BYTES(record, expected);

    TModulesCollectionItem back;
    ModuleDataFile::decode(record, back);
    QCOMPARE(back.serverNr, 2);
    QCOMPARE(back.moduleNr, 7);
    QCOMPARE(back.prefixTable.size(), 128);
    QCOMPARE(back.prefixTable[0], QStringLiteral("47"));
    QCOMPARE(back.prefixTable[127], QStringLiteral("12345"));
    QCOMPARE(back.blackListCode, QStringLiteral("Я7"));
    QCOMPARE(int(back.blockTable[255]), 0xBEEF);
    // bytes128 was set to 0xEE in the source item but is not stored, so a fresh item decodes with
    // 0 there.
    QCOMPARE(int(back.bytes128[0]), 0);
    QCOMPARE(ModuleDataFile::encode(back), expected);
}

void ModuleDataFilesTest::subscriberRecordIsByteExact()
{
    const TSubscrCollectionItem s = handBuiltSubscriber();
    // Server 2 and module 7 are passed here and written at offsets 0 and 4, since the subscriber
    // item does not carry them.
    const QByteArray record = SubscriberDataFile::encode(s, 2, 7);
    QCOMPARE(record.size(), SubscriberDataFile::kRecordSize);
    COMPARE_BYTES(record, kSubscriberRecord);

    TSubscrCollectionItem back;
    SubscriberDataFile::decode(record, back);
    QCOMPARE(int(back.fieldR1E), -2);
    QCOMPARE(int(back.lineNumber), 320);
    QCOMPARE(back.keyPassword, QStringLiteral("12Я"));
    // The saved class of service is not in the record, and decode leaves it at -1 rather than the
    // 30 set before encoding.
    QCOMPARE(int(back.savedClassOfService), -1);
    QVERIFY(!back.hasDirectory());
    QCOMPARE(SubscriberDataFile::encode(back, 2, 7), kSubscriberRecord);
}

// The ISDN count byte is read as signed 8-bit: 0xC8 is 200 unsigned, and 200 − 256 = -56; 40 reads
// back unchanged.
void ModuleDataFilesTest::isdnCountReadsBackSignExtended()
{
    TModulesCollectionItem m;
    QByteArray record(ModuleDataFile::kRecordSize, '\0');
    record[27409] = char(0xC8);
    ModuleDataFile::decode(record, m);
    QCOMPARE(int(m.isdnCount), -56);
    record[27409] = 40;
    ModuleDataFile::decode(record, m);
    QCOMPARE(int(m.isdnCount), 40);
    // Only the low byte is written.
    m.isdnCount = 0x0128;
    // 0x0128 keeps only its low byte 0x28 in the record.
    QCOMPARE(quint8(ModuleDataFile::encode(m)[27409]), quint8(0x28));
}

// A length byte larger than its field is cut to the field width, so decoding never reads into the
// next field.
void ModuleDataFilesTest::oversizedTextLengthStaysInsideItsField()
{
    QByteArray record(ModuleDataFile::kRecordSize, '\0');
    // The ff at 12 claims 255 characters, but the field holds five; the 09 at 18 is prefix 1's
    // length byte and must not be taken as a sixth character.
    patch(record, 12, "ff 3132333435 09");      // prefix 0 claims 255 characters
    // The black-list field really holds 255 characters, so a claim of 255 is read in full, all
    // zero bytes.
    patch(record, 22045, "ff");                 // black-list digits claim 255 of 255
    TModulesCollectionItem m;
    ModuleDataFile::decode(record, m);
    QCOMPARE(m.prefixTable[0], QStringLiteral("12345"));
    QCOMPARE(m.blackListDigits.size(), 255);

    QByteArray sub = kSubscriberRecord;
    // The field has four character slots (43 to 46), so nine is cut to four, and equipped at 57
    // still decodes as 1.
    sub[42] = char(9);                          // key-password claims 9 of 4
    TSubscrCollectionItem s;
    SubscriberDataFile::decode(sub, s);
    QCOMPARE(s.keyPassword.size(), 4);
    QCOMPARE(int(s.equipped), 1);
}

void ModuleDataFilesTest::truncatedLastRecordIsNotRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subscr.dat"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kSubscriberRecord);
    f.write(kSubscriberRecord);
    f.write(kSubscriberRecord.left(60));
    f.close();
    int visited = 0;
    // The lambda returns true to continue the walk; only the two whole 61-byte records are
    // visited, and the 60-byte tail is skipped.
    QVERIFY(SavedRecords::forEachRecord(path, SubscriberDataFile::kRecordSize, [&](QByteArrayView r) {
        ++visited;
        return r.size() == SubscriberDataFile::kRecordSize && SavedRecords::moduleNr(r) == 7;
    }));
    QCOMPARE(visited, 2);
    // A missing file makes forEachRecord return false before the visitor is ever called.
    QVERIFY(!SavedRecords::forEachRecord(dir.filePath(QStringLiteral("none.dat")), 61, [](QByteArrayView) { return true; }));
}

void ModuleDataFilesTest::recordsAcrossReadBlocks()
{
    // Module records are read a few dozen at a time: every record of a longer file comes whole and
    // in order, across the blocks, and a visit that stops ends the reading.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("modules.dat"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 100 records of 27537 bytes plus 100 stray bytes, with the module number equal to the
    // position so order can be checked.
    for (int n = 0; n < 100; ++n) {
        TModulesCollectionItem m;
        m.serverNr = 1;
        m.moduleNr = n;
        f.write(ModuleDataFile::encode(m));
    }
    f.write(QByteArray(100, 'x'));
    f.close();
    QList<qint32> seen;
    QVERIFY(SavedRecords::forEachRecord(path, ModuleDataFile::kRecordSize, [&](QByteArrayView r) {
        if (r.size() == ModuleDataFile::kRecordSize && SavedRecords::serverNr(r) == 1)
            seen.append(SavedRecords::moduleNr(r));
        return true;
    }));
    QList<qint32> expected;
    for (int n = 0; n < 100; ++n)
        expected.append(n);
    QCOMPARE(seen, expected);

    int visited = 0;
    // The visitor returns false on its 60th call and the walk stops there, yet forEachRecord still
    // returns true: its result reports that the file was read, not that every record was visited.
    QVERIFY(SavedRecords::forEachRecord(path, ModuleDataFile::kRecordSize, [&](QByteArrayView) { return ++visited < 60; }));
    QCOMPARE(visited, 60);
}

// Lines added without an analysed image do not count as a read, so closing must neither rewrite
// the files nor create them when none existed.
void ModuleDataFilesTest::nothingReadLeavesFilesUntouched()
{
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    const QByteArray oldModules = moduleRecord(2, 7, '\x01');
    f.writeBytes(QStringLiteral("modules.dat"), oldModules);
    f.writeBytes(QStringLiteral("subscr.dat"), kSubscriberRecord);
    f.restart();   // the files are there at start
    // The timestamp is taken after the restart, so only the close is judged by it.
    const QDateTime stamp = QFileInfo(f.dir.filePath(QStringLiteral("modules.dat"))).lastModified();
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(2, 7, 2);
    r.findOrAddSubscriber(i, 5);      // lines of a read that never got to the analysis
    f.station->close();
    QCOMPARE(f.readBytes(QStringLiteral("modules.dat")), oldModules);
    QCOMPARE(f.readBytes(QStringLiteral("subscr.dat")), kSubscriberRecord);
    QCOMPARE(QFileInfo(f.dir.filePath(QStringLiteral("modules.dat"))).lastModified(), stamp);

    StationFixture empty(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    empty.modules().AddModule(2, 7, 2);
    empty.station->close();
    QVERIFY(!QFileInfo::exists(empty.dir.filePath(QStringLiteral("modules.dat"))));
    QVERIFY(!QFileInfo::exists(empty.dir.filePath(QStringLiteral("subscr.dat"))));
}

// The first run fills 2:7 as fully read, with two subscribers, and adds 2:8 without data; the
// restart saves only 2:7, subscribers in insertion order (320, then 12).
void ModuleDataFilesTest::savedDataIsRestoredAtFirstRun()
{
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    {
        ModuleRegistry &r = f.modules();
        const int other = r.AddModule(2, 8, 2);      // reached, never read
        const int i = r.AddModule(2, 7, 2);
        TModulesCollectionItem &m = r.module(i);
        QByteArray expected;
        handBuiltModule(m, expected);
        m.name = QStringLiteral("7 - Узел");
        // These two fields mark the module as read through to the end, which is what makes it
        // eligible for saving.
        m.imageAnalysed = true;
        m.dataState = 1;
        TSubscrCollectionItem &a = r.subscriber(r.findOrAddSubscriber(i, 320));
        a = handBuiltSubscriber();
        a.moduleIndex = qint16(i);
        TSubscrCollectionItem &b = r.subscriber(r.findOrAddSubscriber(i, 12));
        // The second subscriber is otherwise default, so only its line and tens-and-units are
        // checked after the restore.
        b.tensUnits = 34;
        Q_UNUSED(other);
    }
    f.restart();
    QByteArray expectedModule;
    {
        TModulesCollectionItem m;
        handBuiltModule(m, expectedModule);
    }
    COMPARE_BYTES(f.readBytes(QStringLiteral("modules.dat")), expectedModule);
    const QByteArray subs = f.readBytes(QStringLiteral("subscr.dat"));
    QCOMPARE(subs.size(), 2 * 61);
    COMPARE_BYTES(subs.left(61), kSubscriberRecord);
    QCOMPARE(subs.mid(61 + 12, 2), QByteArray::fromHex("0c00"));   // second record: line 12

    // The next run: the module comes into service and is restored instead of read.
    ModuleRegistry &r = f.modules();
    QList<QList<int>> lookups;
    // The lookup is called once per restored subscriber, with the server and module of the record
    // and in file order.
    r.setDirectoryLookup([&](TSubscrCollectionItem &s, int server, int module) {
        lookups << QList<int>{server, module, s.lineNumber};
    });
    const int i = r.AddModule(2, 7, 2);
    QSignalSpy reads(&r, &ModuleRegistry::moduleReadRequested);
    QSignalSpy restored(&r, &ModuleRegistry::moduleDataRestored);
    QSignalSpy selectors(&r, &ModuleRegistry::moduleSelectorsChanged);
    // With both a module record and subscribers saved for 2:7, the state change restores from the
    // files and requests no read.
    r.SetModuleState(i, 0, 6);
    QCOMPARE(reads.count(), 0);
    QCOMPARE(restored.count(), 1);
    QCOMPARE(selectors.count(), 2);    // before the restore and after it
    const TModulesCollectionItem &m = r.module(i);
    QCOMPARE(int(m.dataState), 1);
    QCOMPARE(int(m.operationState), 1);
    QVERIFY(m.imageAnalysed);
    QCOMPARE(m.progressValue, 0.0f);
    // The restored module must encode to the same bytes that were saved, so every stored field
    // comes back.
    COMPARE_BYTES(ModuleDataFile::encode(m), expectedModule);
    QCOMPARE(m.name, QStringLiteral("7 - Узел"));          // the name comes from the modules file
    QCOMPARE(r.moduleSelectorNames(), QStringList{QStringLiteral("7 - Узел")});
    QCOMPARE(r.subscriberCount(), 2);
    const TSubscrCollectionItem &s = r.subscriber(r.findSubscriber(i, 320));
    COMPARE_BYTES(SubscriberDataFile::encode(s, 2, 7), kSubscriberRecord);
    QCOMPARE(int(s.moduleIndex), i);
    QCOMPARE(int(r.subscriber(r.findSubscriber(i, 12)).tensUnits), 34);
    QCOMPARE(lookups, (QList<QList<int>>{{2, 7, 320}, {2, 7, 12}}));
    // The last event logged is the message that reading from the file has finished.
    QCOMPARE(f.eventMessages().last(), QStringLiteral("Чтение данных из файла завершено"));
}

// A saved module record alone is not enough: with no subscriber record for 2:7, the module is read
// with the Mtx32 plan and its item is left unrestored.
void ModuleDataFilesTest::moduleWithoutSubscribersIsReadAnew()
{
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    TModulesCollectionItem saved;
    QByteArray record;
    handBuiltModule(saved, record);
    f.writeBytes(QStringLiteral("modules.dat"), record);
    QByteArray otherModule = kSubscriberRecord;
    // Offset 4 is the low byte of the module number, so this record belongs to 2:8.
    otherModule[4] = 8;                               // a subscriber of module 8, not 7
    f.writeBytes(QStringLiteral("subscr.dat"), otherModule);

    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(2, 7, 2);
    QSignalSpy reads(&r, &ModuleRegistry::moduleReadRequested);
    QSignalSpy restored(&r, &ModuleRegistry::moduleDataRestored);
    r.SetModuleState(i, 0, 0);
    QCOMPARE(restored.count(), 0);
    QCOMPARE(reads.count(), 1);
    // The second signal argument carries the read plan.
    QCOMPARE(reads[0][1].value<ModuleRegistry::ReadPlan>(), ModuleRegistry::ReadPlan::Mtx32);
    // Nothing of the saved record was taken.
    const TModulesCollectionItem &m = r.module(i);
    QCOMPARE(int(m.dataState), 0);
    QVERIFY(!m.imageAnalysed);
    QVERIFY(m.prefixTable.isEmpty());
    QCOMPARE(int(m.reservedFlag), 1);
    QCOMPARE(r.subscriberCount(), 0);
}

// The saved files are merged with this run: fully read modules are replaced, while the records of
// modules not read completely keep their old order, duplicates included.
void ModuleDataFilesTest::modulesNotReachedAreCarriedOver()
{
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    // Old files: module 2:7 and module 3:1, each with a subscriber, 3:1 first.
    const QByteArray old31 = moduleRecord(3, 1, '\x31');
    const QByteArray old27 = moduleRecord(2, 7, '\x27');
    // The 100 stray bytes start a third record at 2 × 27537 = 55074; it cannot be whole, so it is
    // reported as record 3 and dropped.
    f.writeBytes(QStringLiteral("modules.dat"), old31 + old27 + QByteArray(100, '\x01'));
    QByteArray sub31 = kSubscriberRecord;
    // One patch covers both numbers, server 3 at offset 0 and module 1 at offset 4.
    patch(sub31, 0, "03000000 01000000");
    QByteArray sub27 = kSubscriberRecord;
    patch(sub27, 12, "0900");
    QByteArray sub28 = kSubscriberRecord;
    patch(sub28, 4, "08000000");
    // There is no module record for 2:8, yet its subscriber record is carried over on its own.
    f.writeBytes(QStringLiteral("subscr.dat"), sub27 + sub31 + sub28 + sub31);
    f.restart();   // the files are there at start: the cut tail is reported and dropped
    QVERIFY(f.eventMessages().join(u'\n').contains(QStringLiteral("Файл modules.dat повреждён, первая испорченная запись: 3 (байт 55074)")));

    // This run reads 2:7 anew and reaches 2:8 only partly (lines, no analysis); 3:1 stays away.
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(2, 7, 2);
    const int partial = r.AddModule(2, 8, 2);
    TModulesCollectionItem &m = r.module(i);
    QByteArray expected;
    handBuiltModule(m, expected);
    m.imageAnalysed = true;
    m.dataState = 1;
    TSubscrCollectionItem &s = r.subscriber(r.findOrAddSubscriber(i, 320));
    s = handBuiltSubscriber();
    s.moduleIndex = qint16(i);
    TSubscrCollectionItem &p = r.subscriber(r.findOrAddSubscriber(partial, 320));
    p = handBuiltSubscriber();
    p.moduleIndex = qint16(partial);
    f.station->close();

    // New records first, then the old ones of modules not read completely here (2:8's lines of
    // this run are not saved), in their old order; the old records of 2:7 are gone, the truncated
    // tail is dropped.
    COMPARE_BYTES(f.readBytes(QStringLiteral("modules.dat")), (expected + old31));
    COMPARE_BYTES(f.readBytes(QStringLiteral("subscr.dat")), (kSubscriberRecord + sub31 + sub28 + sub31));
}

// With the option off, a saved pair is neither used nor rewritten: a read is requested, and close
// leaves modules.dat as written even though 2:7 now has other data.
void ModuleDataFilesTest::noSaveOrRestoreWhenOptionOff()
{
    StationFixture f(QStringLiteral("SaveLastReadedModules=0\r\n"), kSection);
    TModulesCollectionItem saved;
    QByteArray record;
    handBuiltModule(saved, record);
    f.writeBytes(QStringLiteral("modules.dat"), record);
    f.writeBytes(QStringLiteral("subscr.dat"), kSubscriberRecord);
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(2, 7, 2);
    QSignalSpy reads(&r, &ModuleRegistry::moduleReadRequested);
    r.SetModuleState(i, 0, 0);
    QCOMPARE(reads.count(), 1);
    r.module(i).imageAnalysed = true;
    r.module(i).KoMask = 1;
    f.station->close();
    QCOMPARE(f.readBytes(QStringLiteral("modules.dat")), record);
}

// When the module file cannot be written, the subscriber file is not written either, no .new file
// is left behind, and close still logs its last event.
void ModuleDataFilesTest::saveFailureIsReportedAndCloseCompletes()
{
    // The module data file is to go into a "directory" that is a plain file: it cannot be written.
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\nModulesDataFile=blocked/modules.dat\r\n"), kSection);
    // A plain file named blocked takes the place of the directory the ModulesDataFile option
    // points into.
    f.writeBytes(QStringLiteral("blocked"), "not a directory");
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(2, 7, 2);
    r.module(i).imageAnalysed = true;
    r.module(i).dataState = 1;
    r.findOrAddSubscriber(i, 1);
    f.station->close();
    // The pair is written together or not at all: no subscriber file without its module file.
    QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("subscr.dat"))));
    QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("subscr.dat.new"))));
    const QStringList events = f.eventMessages();
    QCOMPARE(events.last(), QStringLiteral("---------- Программа Векса закрыта ----------"));
    // The failure is the event just before the closing message, logged with type 3.
    const EventRecord &failure = f.events().at(f.events().count() - 2);
    QVERIFY2(failure.message.startsWith(QStringLiteral("Не удалось записать файл ")), qPrintable(failure.message));
    QCOMPARE(int(failure.type), 3);
}

void ModuleDataFilesTest::recordValidation_data()
{
    QTest::addColumn<bool>("module");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("valid");
    QByteArray hand;
    {
        TModulesCollectionItem m;
        handBuiltModule(m, hand);
    }
    QTest::newRow("module: hand-built") << true << hand << true;
    QTest::newRow("module: zeros") << true << QByteArray(ModuleDataFile::kRecordSize, '\0') << true;
    QByteArray r = hand;
    patch(r, 0, "ffffffff");
    QTest::newRow("module: server -1") << true << r << false;
    r = hand;
    // Little-endian 00 00 01 00 is 0x00010000 = 65536, which is refused like -1.
    patch(r, 0, "00000100");
    QTest::newRow("module: server 65536") << true << r << false;
    r = hand;
    // Module 64 is refused in a module record, while module 32 passes in a subscriber record.
    patch(r, 4, "40000000");
    QTest::newRow("module: module 64") << true << r << false;
    r = hand;
    // Each prefix field holds five characters, so a length of 6 is refused even though decode
    // would cut it to five.
    patch(r, 12, "06");
    QTest::newRow("module: prefix of 6 characters") << true << r << false;
    r = hand;
    // Length 2 followed by '1' and a line feed: a control character in the text makes the record
    // invalid.
    patch(r, 22045, "02 310a");
    QTest::newRow("module: line feed in the black list") << true << r << false;
    QTest::newRow("module: random bytes") << true << QByteArray(ModuleDataFile::kRecordSize, '\xA7') << false;
    // One byte short of kRecordSize is invalid whatever the content.
    QTest::newRow("module: cut") << true << hand.left(ModuleDataFile::kRecordSize - 1) << false;

    QTest::newRow("subscriber: hand-built") << false << kSubscriberRecord << true;
    r = kSubscriberRecord;
    patch(r, 4, "20000000");
    QTest::newRow("subscriber: module 32") << false << r << true;
    // This row builds on the module-32 row, so only the line number, 0xffff (-1 as a signed 16-bit
    // value), separates it from a valid record.
    patch(r, 12, "ffff");
    QTest::newRow("subscriber: line -1") << false << r << false;
    // These offsets are one-byte flags: the first ban, the bit 9 flag, the last previous ban, the
    // first and last service flags, equipped and not monitored; any value above 1 is refused.
    for (const int at : {23, 28, 41, 47, 56, 57, 60}) {
        r = kSubscriberRecord;
        r[at] = char(2);
        QTest::addRow("subscriber: flag at %d is 2", at) << false << r << false;
    }
    r = kSubscriberRecord;
    // The key-password field holds four characters, so a length of 5 is refused.
    patch(r, 42, "05");
    QTest::newRow("subscriber: key-password of 5") << false << r << false;
    QTest::newRow("subscriber: random bytes") << false << QByteArray(SubscriberDataFile::kRecordSize, '\x5C') << false;
}

// The module column picks the validator, so one table covers both record types.
void ModuleDataFilesTest::recordValidation()
{
    QFETCH(bool, module);
    QFETCH(QByteArray, record);
    QFETCH(bool, valid);
    QCOMPARE(module ? ModuleDataFile::isValid(record) : SubscriberDataFile::isValid(record), valid);
}

void ModuleDataFilesTest::cutReadKeepsTheEarlierRecords_data()
{
    QTest::addColumn<bool>("savedBefore");
    QTest::addColumn<int>("operationState");
    QTest::addColumn<int>("dataState");
    // The data states a read leaves when it is cut short: "не прочитан" (the first read) and
    // "ошибка чтения" (a read of a module that had data); a read still running at close.
    QTest::newRow("first read aborted") << false << 1 << 0;
    QTest::newRow("first read running") << false << 2 << 0;
    QTest::newRow("read of saved data aborted") << true << 1 << 2;
    QTest::newRow("read of saved data running") << true << 2 << 1;
}

// An earlier save of 2:7 with 320 lines (or none) meets a run where 2:7 is cut after 68 lines and
// 2:8 is read whole; the close must save 2:8 and keep 2:7's earlier records, which the next run
// restores.
void ModuleDataFilesTest::cutReadKeepsTheEarlierRecords()
{
    QFETCH(bool, savedBefore);
    QFETCH(int, operationState);
    QFETCH(int, dataState);
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    // The earlier run: module 2:7 with 320 lines saved.
    QByteArray savedModule;
    QByteArray savedSubs;
    if (savedBefore) {
        TModulesCollectionItem m;
        handBuiltModule(m, savedModule);
        for (int line = 0; line < 320; ++line) {
            QByteArray sub = kSubscriberRecord;
            sub[12] = char(line & 0xFF);
            sub[13] = char(line >> 8);
            savedSubs += sub;
        }
        // The pair is written directly, then the restart makes startup see it as a previous run's
        // save.
        QVERIFY(ModuleDataPair(f.dir.filePath(QStringLiteral("modules.dat")), f.dir.filePath(QStringLiteral("subscr.dat")))
                    .write(savedModule, savedSubs));
        f.restart();
    }
    // This run: 2:7 is read anew and the read cut after 68 lines; 2:8 is read completely.
    ModuleRegistry &r = f.modules();
    const int cut = r.AddModule(2, 7, 2);
    const int whole = r.AddModule(2, 8, 2);
    for (int i : {cut, whole}) {
        TModulesCollectionItem &m = r.module(i);
        m.imageAnalysed = true;
        m.prefixTable = QStringList(128, QStringLiteral("47"));
        for (int line = 0; line < (i == cut ? 68 : 5); ++line)
            r.findOrAddSubscriber(i, line);
    }
    r.module(cut).operationState = quint8(operationState);
    r.module(cut).dataState = quint8(dataState);
    r.module(whole).dataState = 1;
    // Each row's states must leave the cut module incomplete, or the close would save its 68 lines
    // over the earlier 320.
    QVERIFY(!ModuleRegistry::holdsCompleteData(r.module(cut)));
    QVERIFY(ModuleRegistry::holdsCompleteData(r.module(whole)));
    f.station->close();

    // The complete module is saved anew, the cut one keeps what the earlier run saved (or nothing).
    QByteArray expectedSubs;
    for (int line = 0; line < 5; ++line)
        expectedSubs += SubscriberDataFile::encode(r.subscriber(r.findSubscriber(whole, line)), 2, 8);
    // The new complete module comes first, followed by the earlier records; without an earlier
    // save, both saved arrays are empty.
    expectedSubs += savedSubs;
    COMPARE_BYTES(f.readBytes(QStringLiteral("subscr.dat")), expectedSubs);
    COMPARE_BYTES(f.readBytes(QStringLiteral("modules.dat")), ModuleDataFile::encode(r.module(whole)) + savedModule);

    // The next run restores the cut module from the earlier save, or reads it anew.
    f.restart();
    ModuleRegistry &next = f.modules();
    const int again = next.AddModule(2, 7, 2);
    QSignalSpy reads(&next, &ModuleRegistry::moduleReadRequested);
    next.SetModuleState(again, 0, 0);
    QCOMPARE(reads.count(), savedBefore ? 0 : 1);
    int lines = 0;
    for (int pos = 0; pos < next.subscriberCount(); ++pos)
        lines += next.subscriber(pos).moduleIndex == again;
    QCOMPARE(lines, savedBefore ? 320 : 0);
}

void ModuleDataFilesTest::pairCompletedAfterAKill_data()
{
    // Where the kill came: the marker written, then none, one or both renames done.
    QTest::addColumn<int>("renamed");
    QTest::newRow("after the marker") << 0;
    QTest::newRow("after the subscriber file's rename") << 1;
}

// A save stopped part-way is rebuilt from disk: the new module file in .new, the new subscriber
// file renamed or not, a marker built by markerText from both new contents, and a stray temporary
// file.
void ModuleDataFilesTest::pairCompletedAfterAKill()
{
    QFETCH(int, renamed);
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    const QString modules = f.dir.filePath(QStringLiteral("modules.dat"));
    const QString subscr = f.dir.filePath(QStringLiteral("subscr.dat"));
    ModuleDataPair pair(modules, subscr);
    const QByteArray oldModule = moduleRecord(2, 7, '\x01');
    QVERIFY(pair.write(oldModule, kSubscriberRecord));
    // The new pair, as far as the save got.
    const QByteArray newModule = moduleRecord(2, 7, '\x02');
    QByteArray newSubs = kSubscriberRecord + kSubscriberRecord;
    patch(newSubs, 61 + 12, "0500");
    f.writeBytes(QStringLiteral("modules.dat.new"), newModule);
    f.writeBytes(renamed ? QStringLiteral("subscr.dat") : QStringLiteral("subscr.dat.new"), newSubs);
    f.writeBytes(QStringLiteral("modules.dat.pair"), ModuleDataPair::markerText(newModule, newSubs));
    // The name matches the *.new* pattern, so the empty entry list below also proves this file was
    // removed.
    f.writeBytes(QStringLiteral("modules.dat.new.Ab12Cd"), "a temporary file of the atomic write");

    f.restart();
    COMPARE_BYTES(f.readBytes(QStringLiteral("modules.dat")), newModule);
    COMPARE_BYTES(f.readBytes(QStringLiteral("subscr.dat")), newSubs);
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.new*"), QStringLiteral("*.bad")}), QStringList());
    QVERIFY(f.eventMessages().contains(QStringLiteral("Сохранение файлов modules.dat и subscr.dat было прервано; оно завершено при запуске")));
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(2, 7, 2);
    r.SetModuleState(i, 0, 0);
    QCOMPARE(r.subscriberCount(), 2);
    // moduleRecord filled offset 780 onward with the fill byte, so 02 here shows the new module
    // record was restored, not the old one with 01.
    QCOMPARE(ModuleDataFile::encode(r.module(i)).mid(780, 4), QByteArray(4, '\x02'));
}

// A subscriber file that does not match its module file is refused: both are moved aside as .bad,
// nothing is restored, and the module is read anew.
void ModuleDataFilesTest::mismatchedPairIsRefused()
{
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    const QString modules = f.dir.filePath(QStringLiteral("modules.dat"));
    const QString subscr = f.dir.filePath(QStringLiteral("subscr.dat"));
    const QByteArray oldModule = moduleRecord(2, 7, '\x01');
    QVERIFY(ModuleDataPair(modules, subscr).write(oldModule, kSubscriberRecord));
    // A subscriber file of another save beside it, without its ".new" companion.
    QByteArray otherSubs = kSubscriberRecord;
    patch(otherSubs, 12, "0900");
    f.writeBytes(QStringLiteral("subscr.dat"), otherSubs);

    f.restart();
    // Both are kept aside under their names and the time, nothing is restored, the module is read.
    const QStringList aside = QDir(f.dir.path()).entryList({QStringLiteral("*.bad")}, QDir::Files, QDir::Name);
    QCOMPARE(aside.size(), 2);
    QVERIFY(aside[0].startsWith(QStringLiteral("modules.dat.")));
    QVERIFY(aside[1].startsWith(QStringLiteral("subscr.dat.")));
    QCOMPARE(f.readBytes(aside[0]), oldModule);
    QCOMPARE(f.readBytes(aside[1]), otherSubs);
    QVERIFY(!QFileInfo::exists(modules) && !QFileInfo::exists(subscr));
    QVERIFY(!QFileInfo::exists(modules + QLatin1String(".pair")));
    // The refusal is the last event, with type 3.
    const EventRecord &e = f.events().at(f.events().count() - 1);
    QCOMPARE(int(e.type), 3);
    QVERIFY2(e.message.startsWith(QStringLiteral("Файлы modules.dat и subscr.dat не составляют пару")), qPrintable(e.message));
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(2, 7, 2);
    QSignalSpy reads(&r, &ModuleRegistry::moduleReadRequested);
    r.SetModuleState(i, 0, 0);
    QCOMPARE(reads.count(), 1);
}

void ModuleDataFilesTest::damagedRecordsAreDropped_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QString>("damage");
    const QByteArray m1 = moduleRecord(2, 7, '\x11');
    const QByteArray m2 = moduleRecord(2, 8, '\x22');
    QByteArray sub2 = kSubscriberRecord;
    patch(sub2, 12, "0200");
    // The damage text counts records from 1 and gives the byte offset (n − 1) × record size:
    // record 2 of modules.dat starts at byte 27537.
    QTest::newRow("module file cut mid-record") << QStringLiteral("modules.dat") << m1 + m2.left(1000) << m1
                                               << QStringLiteral("2 (байт 27537)");
    QTest::newRow("module file of random bytes") << QStringLiteral("modules.dat") << QByteArray(3 * 27537 + 5, '\xC3')
                                                 << QByteArray() << QStringLiteral("1 (байт 0)");
    QByteArray garbled = m2;
    // Overwriting the server field makes the middle record invalid; the records after it are still
    // kept, so only the bad record is dropped.
    patch(garbled, 0, "efbeadde");
    QTest::newRow("module file with one bad record") << QStringLiteral("modules.dat") << m1 + garbled + m2 << m1 + m2
                                                     << QStringLiteral("2 (байт 27537)");
    QTest::newRow("subscriber file cut mid-record") << QStringLiteral("subscr.dat") << kSubscriberRecord + sub2.left(30)
                                                    << kSubscriberRecord << QStringLiteral("2 (байт 61)");
    QByteArray badSub = sub2;
    // Offset 50 lies in the service flags (47 to 56), where only 0 or 1 is valid, so the first
    // record fails at byte 0 and the two after it are kept.
    badSub[50] = char(0x80);
    QTest::newRow("subscriber file with one bad record") << QStringLiteral("subscr.dat") << badSub + kSubscriberRecord + sub2
                                                         << kSubscriberRecord + sub2 << QStringLiteral("1 (байт 0)");
}

// Each damaged file is reported exactly once, its original bytes are copied to a .bad file, and
// the file is rewritten with its whole, valid records only.
void ModuleDataFilesTest::damagedRecordsAreDropped()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, kept);
    QFETCH(QString, damage);
    StationFixture f(QStringLiteral("SaveLastReadedModules=1\r\n"), kSection);
    f.writeBytes(file, bytes);
    f.restart();
    // Told once, the original kept aside under its name and the time, only whole records go on.
    const QStringList aside = QDir(f.dir.path()).entryList({file + QLatin1String(".*.bad")});
    QCOMPARE(aside.size(), 1);
    // The copy's name is the file name, six two-digit groups separated by hyphens and an
    // underscore, then .bad.
    QVERIFY(QRegularExpression(QStringLiteral("^\\Q%1\\E\\.\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.bad$").arg(file))
                .match(aside[0]).hasMatch());
    QCOMPARE(f.readBytes(aside[0]), bytes);
    COMPARE_BYTES(f.readBytes(file), kept);
    int told = 0;
    for (const QString &m : f.eventMessages())
        told += m.startsWith(QStringLiteral("Файл %1 повреждён, первая испорченная запись: %2").arg(file, damage));
    QCOMPARE(told, 1);
    // The next start finds nothing to report.
    f.restart();
    QCOMPARE(f.told.filter(QStringLiteral("повреждён")).size(), 1);
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.bad")}).size(), 1);
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, enough for the signal spies and file
// work without a GUI.
QTEST_GUILESS_MAIN(ModuleDataFilesTest)
#include "ModuleDataFilesTest.moc"
