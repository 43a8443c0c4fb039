/*
 * Tests the module registry against a fresh StationFixture built from a settings text and a
 * modules.ini text. The cases cover the mapping of kind and machine-state bytes to codes, and the
 * state names registered for translation. They cover what AddModule(server, module, kindCode)
 * reads from the module's section: defaults, parsed keys, refused values with their events,
 * derived addresses, the LBR8 area and kits taken from the rack. They cover how SetModuleState
 * reacts to reports with reads, aborts, alerts and tones, and the progress status line and
 * subscriber lookup. Spies are made after the module is added, so they catch only what the reports
 * under test emit.
 */
#include "StationFixture.h"

#include "app/Settings.h"
#include "platform/LanguageFile.h"
#include "platform/StringRegistry.h"
#include "platform/TonePlayer.h"

#include <QSignalSpy>
#include <QTimer>

using Plan = ModuleRegistry::ReadPlan;

// There is no init or cleanup slot: each test builds its own fixture. The one shared thing is the
// StringRegistry singleton, and every test that sets a translation clears it before it ends.
class ModuleRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As far as these rows check, only 08h, 00h, 40h and 80h give known codes. Any other byte,
    // including 48h with two known bits set and FFh, gives 0. Only code 4 (80h) gets family 1; the
    // unknown code 0 and code 3 still get family 2.
    void kindCode_data();
    void kindCode();
    void machineState_data();
    void machineState();
    void stateNames();
    void englishLanguageFileKeepsBlanks();

    void findByNumbersAndName();
    void nameIsCutTo32Characters();
    void emptySectionGivesDefaults();
    void missingSectionMarksInvalidIni();
    void keysAreReadAsConfigured();
    void badNumberKeepsDefaultAndMarksInvalid();
    void numbersThatMakeNoSenseTakeDefaults();
    void baseAddrIsLenient_data();
    void baseAddrIsLenient();
    void derivedAddresses_data();
    void derivedAddresses();
    void lbr8AreaIsReset();
    void lbr8NeedsItsAddresses_data();
    void lbr8NeedsItsAddresses();
    void polledKitsFromRack();

    void firstRunStartsRead_data();
    void firstRunStartsRead();
    void noReadWithoutSectionOrWhenReadBefore();
    void abortOnLostConnection_data();
    void abortOnLostConnection();
    void alertsOnlyOnChangeToDisconnected();
    void alertIsSilentWithSoundsOff();
    void lbr8Reactions();
    void unknownKindsGetNoReactions();
    void closingKeepsTerminalPanels();

    void statusLine();
    void subscribersAreFoundByModuleAndLine();
};

// ---- Mapping tables ---------------------------------------------------------------------------

void ModuleRegistryTest::kindCode_data()
{
    QTest::addColumn<int>("kindByte");
    QTest::addColumn<int>("kindCode");
    QTest::addColumn<int>("family");
    QTest::newRow("08h MTX") << 0x08 << 1 << 2;
    QTest::newRow("00h MTX") << 0x00 << 2 << 2;
    QTest::newRow("40h unreadable") << 0x40 << 3 << 2;
    QTest::newRow("80h LBR8") << 0x80 << 4 << 1;
    QTest::newRow("10h unknown") << 0x10 << 0 << 2;
    QTest::newRow("48h two bits") << 0x48 << 0 << 2;
    QTest::newRow("FFh") << 0xFF << 0 << 2;
}

void ModuleRegistryTest::kindCode()
{
    QFETCH(int, kindByte);
    QFETCH(int, kindCode);
    QFETCH(int, family);
    QCOMPARE(ModuleRegistry::kindCodeFromByte(quint8(kindByte)), kindCode);
    // The fixture has a [0:1] section, so AddModule finds its section and the family comes from
    // the kind code alone.
    StationFixture f({}, QStringLiteral("[0:1]\r\n"));
    const int i = f.modules().AddModule(0, 1, kindCode);
    QCOMPARE(int(f.modules().module(i).family), family);
    // The memory image exists only for MTX modules.
    QCOMPARE(f.modules().module(i).memoryImage.size(), family == 2 ? 65536 : 0);
}

// When several bits are set, the state shown by these rows wins in this order: 80h over 40h, 40h
// over 01h, 01h over 02h, and 04h over 08h. FFh therefore gives 5. Bits 10h and 20h name no state,
// so 30h gives 6, the same as 00h.
void ModuleRegistryTest::machineState_data()
{
    QTest::addColumn<int>("stateByte");
    QTest::addColumn<int>("state");
    QTest::newRow("00h none") << 0x00 << 6;
    QTest::newRow("08h RUN") << 0x08 << 0;
    QTest::newRow("04h monitor") << 0x04 << 1;
    QTest::newRow("02h intermediate") << 0x02 << 2;
    QTest::newRow("01h no link") << 0x01 << 3;
    QTest::newRow("40h not answering") << 0x40 << 4;
    QTest::newRow("80h off") << 0x80 << 5;
    QTest::newRow("88h off over RUN") << 0x88 << 5;
    QTest::newRow("0Ch monitor over RUN") << 0x0C << 1;
    QTest::newRow("03h no link over intermediate") << 0x03 << 3;
    QTest::newRow("41h not answering over no link") << 0x41 << 4;
    QTest::newRow("C0h off over not answering") << 0xC0 << 5;
    QTest::newRow("30h bits of no state") << 0x30 << 6;
    QTest::newRow("FFh") << 0xFF << 5;
}

void ModuleRegistryTest::machineState()
{
    QFETCH(int, stateByte);
    QFETCH(int, state);
    QCOMPARE(ModuleRegistry::machineStateFromByte(quint8(stateByte)), state);
}

void ModuleRegistryTest::stateNames()
{
    StationFixture f;
    QCOMPARE(ModuleRegistry::machineStateName(5), QStringLiteral("Отключился"));
    QCOMPARE(ModuleRegistry::machineStateName(6), QStringLiteral("Не известно"));
    QCOMPARE(ModuleRegistry::dataStateName(3), QStringLiteral("ИЗМЕНЕН"));
    QCOMPARE(ModuleRegistry::operationStateName(0), QStringLiteral("Неверный INI"));
    // Operation state 5 has no name and gives an empty string rather than a fallback.
    QCOMPARE(ModuleRegistry::operationStateName(5), QString());
    // The names are registered under their families so that a language file can replace them.
    QStringList keys;
    for (const StringKey &k : StringRegistry::instance().registeredKeys())
        keys << QLatin1String(k.key);
    for (const char *k : {"TMS0", "TMS4", "MR0", "MR6", "UUS0", "UUS6", "STR60"})
        QVERIFY2(keys.contains(QLatin1String(k)), k);
    // Setting the translation of key UUS0 renames machine state 0. This shows that the name is
    // looked up in the registry at each call, not fixed when it is registered.
    StringRegistry::instance().setTranslation({{QStringLiteral("UUS0"), QStringLiteral("Работа")}});
    QCOMPARE(ModuleRegistry::machineStateName(0), QStringLiteral("Работа"));
    // The registry is a process-wide singleton, so the translation is cleared here or every later
    // test would see "Работа".
    StringRegistry::instance().clearTranslation();
}

void ModuleRegistryTest::englishLanguageFileKeepsBlanks()
{
    StationFixture f({}, QStringLiteral("[1:6]\r\n"));
    // The path rests on the ZELVAR_SOURCE_DIR environment variable; if it is unset, the load looks
    // for "/lang/English.lng" and exists() fails.
    const LanguageFile english = LanguageFile::load(qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/lang/English.lng"));
    QVERIFY(english.exists());
    const QHash<QString, QString> strings = english.strings();
    for (const StringKey &k : StringRegistry::instance().registeredKeys()) {
        const QString key = QLatin1String(k.key);
        // The English file must carry every key of the families TMS, MR and UUS, and the STR keys
        // numbered 60 to 99. A key whose tail is not a number parses as 0 and falls outside the
        // STR range.
        if (key.startsWith(QLatin1String("TMS")) || key.startsWith(QLatin1String("MR")) || key.startsWith(QLatin1String("UUS"))
            || (key.startsWith(QLatin1String("STR")) && key.mid(3).toInt() >= 60 && key.mid(3).toInt() <= 99))
            QVERIFY2(strings.contains(key), k.key);
    }
    english.applyToRegistry();
    // Only [1:6] exists, so module 5 has no section, and its "no data" event is logged while the
    // English strings are applied.
    f.modules().AddModule(1, 5, 2);
    // The event was already written in English at AddModule, so clearing the translation first
    // does not change the message compared below.
    StringRegistry::instance().clearTranslation();
    QCOMPARE(f.eventMessages().last(), QStringLiteral("No data for module 5 in INI file modules.ini"));
}

// ---- Adding modules and the modules file ------------------------------------------------------

void ModuleRegistryTest::findByNumbersAndName()
{
    StationFixture f({}, QStringLiteral("[0:5]\r\nName=Центр\r\n[1:5]\r\nName=Центр\r\n"));
    ModuleRegistry &r = f.modules();
    // Indexes are handed out from 0 in the order modules are added, and -1 means not found.
    QCOMPARE(r.findModule(0, 5), -1);
    const int a = r.AddModule(0, 5, 2);
    const int b = r.AddModule(1, 5, 2);
    QCOMPARE(a, 0);
    QCOMPARE(b, 1);
    QCOMPARE(r.findModule(1, 5), 1);
    QCOMPARE(r.findModule(0, 5), 0);
    // The arguments are (server, module), so the swapped pair 5, 1 finds nothing.
    QCOMPARE(r.findModule(5, 1), -1);
    // Same number and name at two servers: the first one is found.
    QCOMPARE(r.module(b).name, QStringLiteral("5 - Центр"));
    // The match is on the whole displayed name "N - Name", is case-sensitive and returns the first
    // module added. Module a at index 0 wins over b.
    QCOMPARE(r.GetModuleIndex(QStringLiteral("5 - Центр")), 0);
    QCOMPARE(r.GetModuleIndex(QStringLiteral("5 - центр")), -1);
    QCOMPARE(r.GetModuleServerNr(b), 1);
    QCOMPARE(r.GetModuleSubModuleNr(b), 5);
    // An index of -1 gives the fixed text "не известно" instead of failing.
    QCOMPARE(r.moduleName(-1), QStringLiteral("не известно"));
    QCOMPARE(r.moduleName(1), QStringLiteral("5 - Центр"));
}

void ModuleRegistryTest::nameIsCutTo32Characters()
{
    const QString forty = QStringLiteral("Абвгдежзий").repeated(4);
    StationFixture f({}, QStringLiteral("[2:5]\r\nName=") + forty + QStringLiteral("\r\n"));
    const int i = f.modules().AddModule(2, 5, 2);
    // The "5 - " prefix counts toward the 32 characters, so only 28 of the 40 name characters
    // remain.
    QCOMPARE(f.modules().module(i).name, (QStringLiteral("5 - ") + forty).left(32));
    QCOMPARE(f.modules().module(i).name.size(), 32);
}

void ModuleRegistryTest::emptySectionGivesDefaults()
{
    StationFixture f({}, QStringLiteral("[1:5]\r\n"));
    ModuleRegistry &r = f.modules();
    QSignalSpy added(&r, &ModuleRegistry::moduleAdded);
    const int i = r.AddModule(1, 5, 2);
    const TModulesCollectionItem &m = r.module(i);
    QCOMPARE(added.count(), 1);
    QCOMPARE(m.serverNr, 1);
    QCOMPARE(m.moduleNr, 5);
    QCOMPARE(int(m.operationState), 1);
    QCOMPARE(int(m.dataState), 0);
    QCOMPARE(int(m.mainState), 6);
    QCOMPARE(int(m.reserveState), 6);
    // A progress of -1 marks a module with no read or write under way.
    QCOMPARE(m.progressValue, -1.0f);
    QCOMPARE(int(m.reservedFlag), 1);
    QCOMPARE(int(m.SenderID), 255);
    QCOMPARE(m.name, QStringLiteral("5 - Модуль 5"));
    QCOMPARE(m.NumCount, 128);
    QCOMPARE(int(m.NumValency), 0);
    QCOMPARE(int(m.HndCount), 0);
    QCOMPARE(int(m.diagType), -1);
    QCOMPARE(int(m.BaseAddr), 0);
    QCOMPARE(int(m.RetryCnt), 3);
    QCOMPARE(m.Timeout, 4000);
    QCOMPARE(m.MTX128, false);
    QCOMPARE(m.KoMask, 0x7FFFFFFFu);
    QCOMPARE(m.Through, -1);
    QCOMPARE(m.Napr, 0);
    QCOMPARE(m.MaxJqNr, 65536);
    QCOMPARE(m.MinJqNr, 0);
    QCOMPARE(m.IgnoreNoReply, false);
    QCOMPARE(m.linesPerSlot, 16);
    QVERIFY(m.prefixTable.isEmpty());
    // Both timers run at Timeout; only the polling timer is started.
    QVERIFY(m.replyTimer && m.pollingTimer);
    QCOMPARE(m.replyTimer->interval(), 4000);
    QCOMPARE(m.pollingTimer->interval(), 4000);
    QVERIFY(!m.replyTimer->isActive());
    QVERIFY(m.pollingTimer->isActive());
    // An empty section still counts as found, so no "no data" event is logged and operationState
    // stays 1.
    QVERIFY(!f.eventMessages().join(u'|').contains(QStringLiteral("Нет данных")));
}

void ModuleRegistryTest::missingSectionMarksInvalidIni()
{
    StationFixture f({}, QStringLiteral("[1:6]\r\nName=Другой\r\n"));
    const int i = f.modules().AddModule(1, 5, 2);
    // A missing section sets operationState 0 but keeps the default name. The event carries level
    // 1, type 2, and the server and module numbers as strings.
    QCOMPARE(int(f.modules().module(i).operationState), 0);
    QCOMPARE(f.modules().module(i).name, QStringLiteral("5 - Модуль 5"));
    const EventRecord &e = f.events().at(f.events().count() - 1);
    QCOMPARE(e.message, QStringLiteral("Нет данных по модулю 5 в INI файле modules.ini"));
    QCOMPARE(int(e.level), 1);
    QCOMPARE(int(e.type), 2);
    QCOMPARE(e.serverNr, QStringLiteral("1"));
    QCOMPARE(e.moduleNr, QStringLiteral("5"));
}

void ModuleRegistryTest::keysAreReadAsConfigured()
{
    // Key names match regardless of case (name, SENDERID). NumCount, DiagType, RetryCnt, Timeout
    // and Through are read as decimal. KoMask, Napr, MaxJqNr and MinJqNr are hexadecimal without
    // prefix, so "10" gives 10h.
    StationFixture f({}, QStringLiteral("[3:12]\r\n"
                                        "name=Узел\r\n"
                                        "SENDERID=7\r\n"
                                        "NumCount=64\r\n"
                                        "DiagType=2\r\n"
                                        "RetryCnt=5\r\n"
                                        "Timeout=250\r\n"
                                        "MTX128=1\r\n"
                                        "KoMask=1F\r\n"
                                        "Through=4\r\n"
                                        "Napr=A0\r\n"
                                        "MaxJqNr=7FF\r\n"
                                        "MinJqNr=10\r\n"
                                        "IgnoreNoReply=01\r\n"));
    const int i = f.modules().AddModule(3, 12, 1);
    const TModulesCollectionItem &m = f.modules().module(i);
    QCOMPARE(m.name, QStringLiteral("12 - Узел"));
    QCOMPARE(int(m.SenderID), 7);
    QCOMPARE(m.NumCount, 64);
    QCOMPARE(int(m.diagType), 2);
    QCOMPARE(int(m.RetryCnt), 5);
    QCOMPARE(m.Timeout, 250);
    QCOMPARE(m.replyTimer->interval(), 250);
    QCOMPARE(m.MTX128, true);
    QCOMPARE(m.KoMask, 0x1Fu);
    QCOMPARE(m.Through, 4);
    QCOMPARE(m.Napr, 0xA0);
    QCOMPARE(m.MaxJqNr, 0x7FF);
    QCOMPARE(m.MinJqNr, 0x10);
    QCOMPARE(m.IgnoreNoReply, false);   // only the text "1" sets it
    QCOMPARE(int(m.operationState), 1);
}

void ModuleRegistryTest::badNumberKeepsDefaultAndMarksInvalid()
{
    StationFixture f({}, QStringLiteral("[1:5]\r\nTimeout=4 s\r\nKoMask=XYZ\r\nRetryCnt=7\r\nMaxJqNr=0x20\r\n"));
    const int i = f.modules().AddModule(1, 5, 2);
    const TModulesCollectionItem &m = f.modules().module(i);
    // A key that does not convert keeps its default and sets operationState 0. The polling timer
    // is still started, and each bad value is named in its own event.
    QCOMPARE(m.Timeout, 4000);
    QCOMPARE(m.KoMask, 0x7FFFFFFFu);
    QCOMPARE(int(m.RetryCnt), 7);     // the keys after a bad one are still read
    QCOMPARE(int(m.operationState), 0);
    QVERIFY(m.pollingTimer->isActive());
    const QString events = f.eventMessages().join(u'|');
    QVERIFY(events.contains(QStringLiteral("\"4 s\" ключа Timeout")));
    QVERIFY(events.contains(QStringLiteral("\"XYZ\" ключа KoMask")));
    // Hexadecimal keys are written without prefix: "0x20" is no number.
    QCOMPARE(m.MaxJqNr, 0x10000);
    QVERIFY(events.contains(QStringLiteral("\"0x20\" ключа MaxJqNr")));
}

void ModuleRegistryTest::numbersThatMakeNoSenseTakeDefaults()
{
    // A reply timer of 0 ms would fire at once for ever; a negative count of sends means nothing.
    // A retry count of 0 does make sense (one send, no repetition) and is kept as it stands.
    StationFixture f({}, QStringLiteral("[1:5]\r\nTimeout=0\r\nRetryCnt=0\r\n[1:6]\r\nTimeout=-20\r\nRetryCnt=-1\r\n"));
    for (const int module : {5, 6}) {
        const int i = f.modules().AddModule(1, module, 2);
        const TModulesCollectionItem &m = f.modules().module(i);
        QCOMPARE(m.Timeout, 4000);
        QCOMPARE(int(m.RetryCnt), module == 5 ? 0 : 3);
        QCOMPARE(m.replyTimer->interval(), 4000);
        // The module is still usable: its value is replaced, not its configuration refused.
        QCOMPARE(int(m.operationState), 1);
    }
    const QString events = f.told.join(u'|');
    QVERIFY(events.contains(QStringLiteral("Значение \"0\" ключа Timeout в секции [1:5] файла modules.ini не имеет смысла, взято значение по умолчанию 4000")));
    // RetryCnt=0 is kept without comment, so no message names RetryCnt for section [1:5].
    QVERIFY(!events.contains(QStringLiteral("ключа RetryCnt в секции [1:5]")));
    QVERIFY(events.contains(QStringLiteral("Значение \"-20\" ключа Timeout в секции [1:6]")));
    QVERIFY(events.contains(QStringLiteral("Значение \"-1\" ключа RetryCnt в секции [1:6]")));
}

void ModuleRegistryTest::baseAddrIsLenient_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "8000" << 0x8000;
    QTest::newRow("lower case") << "abcd" << 0xABCD;
    QTest::newRow("stops at G") << "12G4" << 0x12;
    QTest::newRow("no digit") << "G1" << 0;
    QTest::newRow("empty") << "" << 0;
    // "0x10" stops at the 'x' after one digit 0, so the value is 0.
    QTest::newRow("prefix is no digit") << "0x10" << 0;
    QTest::newRow("dollar is no digit") << "$10" << 0;
    // 1A2B3h has five digits; kept to 16 bits it is A2B3h.
    QTest::newRow("kept to 16 bits") << "1A2B3" << 0xA2B3;
    QTest::newRow("blank ends it") << "12 34" << 0x12;
}

void ModuleRegistryTest::baseAddrIsLenient()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(ModuleRegistry::parseBaseAddr(text)), value);
    StationFixture f({}, QStringLiteral("[1:5]\r\nBaseAddr=") + text + QStringLiteral("\r\n"));
    const int i = f.modules().AddModule(1, 5, 2);
    QCOMPARE(int(f.modules().module(i).BaseAddr), value);
    QCOMPARE(int(f.modules().module(i).operationState), 1);   // never a conversion failure
}

void ModuleRegistryTest::derivedAddresses_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("hnd");
    QTest::addColumn<int>("valency");
    QTest::addColumn<QList<int>>("expected");   // A, S, B, C, D, E, F
    // A = base + 208h; S = hnd * (valency - 1); B = A + S; C = B + 20h; D = B + 60h; E = S + 278h;
    // F = (E >> 4) & FFFh.
    QTest::newRow("defaults") << 0 << 0 << 0 << QList<int>{0x208, 0, 0x208, 0x228, 0x268, 0x278, 0x27};
    QTest::newRow("8000h, 2 hundreds, valency 3")
        << 0x8000 << 2 << 3 << QList<int>{0x8208, 4, 0x820C, 0x822C, 0x826C, 0x27C, 0x27};
    // A = FF00h + 208h = 10108h, kept to 16 bits as 0108h. S = 6 × 9 = 36h, B = 013Eh, C = 015Eh,
    // D = 019Eh, E = 36h + 278h = 2AEh, and F = 2AEh >> 4 = 2Ah.
    QTest::newRow("A wraps past FFFFh")
        << 0xFF00 << 6 << 10 << QList<int>{0x0108, 0x36, 0x013E, 0x015E, 0x019E, 0x2AE, 0x2A};
    // S = 2 × (0 − 1) = −2, which is FFFEh in 16 bits. B = 308h + FFFEh wraps to 306h, and E =
    // FFFEh + 278h wraps to 276h, so F is 27h.
    QTest::newRow("valency 0 makes S negative")
        << 0x100 << 2 << 0 << QList<int>{0x308, 0xFFFE, 0x306, 0x326, 0x366, 0x276, 0x27};
    // S = 255 × 254 = 64770 = FD02h. B = 208h + FD02h = FF0Ah, E = FD02h + 278h = FF7Ah, and F =
    // FF7h.
    QTest::newRow("S of 255 hundreds")
        << 0 << 255 << 255 << QList<int>{0x208, 0xFD02, 0xFF0A, 0xFF2A, 0xFF6A, 0xFF7A, 0xFF7};
}

void ModuleRegistryTest::derivedAddresses()
{
    QFETCH(int, base);
    QFETCH(int, hnd);
    QFETCH(int, valency);
    QFETCH(QList<int>, expected);
    const auto a = ModuleRegistry::derivedAddresses(quint16(base), quint8(hnd), quint8(valency));
    QList<int> got;
    // derivedAddresses returns seven 16-bit values in the order A, S, B, C, D, E, F. They are
    // widened to int here so they compare with the table.
    for (quint16 v : a)
        got << v;
    QCOMPARE(got, expected);
}

void ModuleRegistryTest::lbr8AreaIsReset()
{
    StationFixture f({}, QStringLiteral("[0:3]\r\nBaseAddr=8000\r\nHndCount=2\r\nNumValency=3\r\n"));
    const int i = f.modules().AddModule(0, 3, 4);
    TModulesCollectionItem &m = f.modules().module(i);
    QCOMPARE(int(m.family), 1);
    QCOMPARE(int(m.operationState), 1);
    // D = 826Ch is the same as in the derivedAddresses row for 8000h, 2 hundreds and valency 3. It
    // is the value the eight pointers at the end of the area must hold.
    QCOMPARE(int(m.derivedAddresses[TModulesCollectionItem::AddrD]), 0x826C);
    const auto &a = m.lbr8Area;
    // Layout of the area: bytes 0–127 are FFh, bytes 128–4835 are zero, and the pointers start at
    // byte 4836.
    for (int k = 0; k < 128; ++k)
        QCOMPARE(int(a[size_t(k)]), 0xFF);
    for (int k = 128; k < 4836; ++k)
        QCOMPARE(int(a[size_t(k)]), 0);
    for (int k = 0; k < 8; ++k) {   // the eight black-list pointers: D little-endian
        QCOMPARE(int(a[size_t(4836 + 2 * k)]), 0x6C);
        QCOMPARE(int(a[size_t(4837 + 2 * k)]), 0x82);
    }
    // Reading the section again resets what a read had put there.
    m.lbr8Area[700] = 0x55;
    m.lbr8Sequence = 17;
    f.modules().readModuleSection(i);
    QCOMPARE(int(m.lbr8Area[700]), 0);
    QCOMPARE(int(m.lbr8Sequence), 0);
}

void ModuleRegistryTest::lbr8NeedsItsAddresses_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("operationState");
    // All three keys are needed for an LBR8 module (kind 4): leaving out any one refuses its
    // configuration with operationState 0.
    QTest::newRow("complete") << "BaseAddr=8000\r\nHndCount=6\r\nNumValency=9\r\n" << 1;
    QTest::newRow("no BaseAddr") << "HndCount=2\r\nNumValency=3\r\n" << 0;
    QTest::newRow("no HndCount") << "BaseAddr=8000\r\nNumValency=3\r\n" << 0;
    QTest::newRow("no NumValency") << "BaseAddr=8000\r\nHndCount=2\r\n" << 0;
    // The prefix area holds 6 hundreds of 8 bytes: more would write past the line tables.
    QTest::newRow("7 hundreds") << "BaseAddr=8000\r\nHndCount=7\r\nNumValency=3\r\n" << 0;
    // Valency 9 is accepted and 10 refused.
    QTest::newRow("valency 10") << "BaseAddr=8000\r\nHndCount=2\r\nNumValency=10\r\n" << 0;
    // 257 is refused as it stands, not taken as its low byte 1.
    QTest::newRow("HndCount 257 is not 1") << "BaseAddr=8000\r\nHndCount=257\r\nNumValency=3\r\n" << 0;
}

void ModuleRegistryTest::lbr8NeedsItsAddresses()
{
    QFETCH(QString, keys);
    QFETCH(int, operationState);
    StationFixture f({}, QStringLiteral("[0:3]\r\n") + keys);
    const int lbr8 = f.modules().AddModule(0, 3, 4);
    QCOMPARE(int(f.modules().module(lbr8).operationState), operationState);
}

void ModuleRegistryTest::polledKitsFromRack()
{
    StationFixture f({}, QStringLiteral("[2:5]\r\n"));
    // Each entry is a pair of charge type and kit number. Only charge type 2 at a kit position, on
    // a block of this module and of type 9, adds its kit.
    ModuleRegistry::RackBlock kits;        // block 1005 belongs to module 5
    kits.blockNumber = 1005;
    kits.blockType = 9;
    kits.entries[0] = {2, 7};
    kits.entries[1] = {1, 8};              // not a kit position
    kits.entries[24] = {2, 255};
    ModuleRegistry::RackBlock otherType = kits;
    otherType.blockType = 4;
    otherType.entries[2] = {2, 9};
    ModuleRegistry::RackBlock otherModule = kits;
    otherModule.blockNumber = 6;
    otherModule.entries[3] = {2, 10};
    int askedServer = -1;
    // The provider must be set before AddModule, because the kits are read when the module is
    // added. It is asked for the module's server number.
    f.modules().setRackBlocksProvider([&](int server) {
        askedServer = server;
        return std::vector<ModuleRegistry::RackBlock>{kits, otherType, otherModule};
    });
    const int i = f.modules().AddModule(2, 5, 2);
    QCOMPARE(askedServer, 2);
    const std::bitset<256> &set = f.modules().module(i).polledKits;
    // Exactly kits 7 and 255 remain: the type-4 block adds nothing, nor does block 6, which is not
    // module 5's, nor entry 1.
    QCOMPARE(set.count(), size_t(2));
    QVERIFY(set.test(7));
    QVERIFY(set.test(255));
}

// ---- State changes ----------------------------------------------------------------------------

void ModuleRegistryTest::firstRunStartsRead_data()
{
    // A first report with any machine in RUN (0), for a module never read (dataState 0), requests
    // a read. MTX128=1 picks the 128-line plan instead of the 32-line one.
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<int>("plan");
    QTest::newRow("main RUN") << "" << 0 << 6 << int(Plan::Mtx32);
    QTest::newRow("reserve RUN") << "" << 3 << 0 << int(Plan::Mtx32);
    QTest::newRow("128 lines") << "MTX128=1\r\n" << 0 << 0 << int(Plan::Mtx128);
}

void ModuleRegistryTest::firstRunStartsRead()
{
    QFETCH(QString, section);
    QFETCH(int, main);
    QFETCH(int, reserve);
    QFETCH(int, plan);
    StationFixture f({}, QStringLiteral("[1:5]\r\n") + section);
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(1, 5, 2);
    // The spies are made after AddModule, so they see only what the state report emits.
    QSignalSpy read(&r, &ModuleRegistry::moduleReadRequested);
    QSignalSpy restored(&r, &ModuleRegistry::moduleDataRestored);
    r.SetModuleState(i, main, reserve);
    QCOMPARE(read.count(), 1);
    // The read request carries the module index, the plan and the reason text, in that order.
    QCOMPARE(read[0][0].toInt(), i);
    QCOMPARE(int(read[0][1].value<Plan>()), plan);
    QCOMPARE(read[0][2].toString(), QStringLiteral("связь установлена в первый раз"));
    QCOMPARE(restored.count(), 0);
    // The station's reader of the plan may follow with events of its own.
    QVERIFY(f.eventMessages().contains(QStringLiteral("Связь с модулем установлена первый раз")));
    // The same report again changes nothing and starts nothing.
    r.SetModuleState(i, main, reserve);
    QCOMPARE(read.count(), 1);
}

void ModuleRegistryTest::noReadWithoutSectionOrWhenReadBefore()
{
    StationFixture f({}, QStringLiteral("[1:6]\r\n"));
    ModuleRegistry &r = f.modules();
    // Module 5 has no section (operationState 0), and module 6 is marked as read with dataState 1.
    // Neither starts a read, but both still log a connection event.
    const int noSection = r.AddModule(1, 5, 2);
    const int read = r.AddModule(1, 6, 1);
    r.module(read).dataState = 1;
    QSignalSpy reads(&r, &ModuleRegistry::moduleReadRequested);
    r.SetModuleState(noSection, 0, 6);
    QCOMPARE(f.eventMessages().last(), QStringLiteral("Связь с модулем установлена первый раз"));
    r.SetModuleState(read, 6, 0);
    QCOMPARE(f.eventMessages().last(), QStringLiteral("Связь с модулем установлена"));
    QCOMPARE(reads.count(), 0);
    // A report without a machine in RUN writes no connection event.
    const int before = f.events().count();
    r.SetModuleState(read, 6, 3);
    QCOMPARE(f.events().count(), before);
}

void ModuleRegistryTest::abortOnLostConnection_data()
{
    QTest::addColumn<int>("operationState");
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<bool>("aborted");
    QTest::newRow("reading, one machine still RUN") << 2 << 0 << 3 << true;
    QTest::newRow("reading, both lost") << 2 << 3 << 3 << true;
    QTest::newRow("writing, both lost") << 3 << 3 << 4 << true;
    QTest::newRow("writing, main still RUN") << 3 << 0 << 3 << false;
    QTest::newRow("writing, reserve still RUN") << 3 << 3 << 0 << false;
    QTest::newRow("idle") << 1 << 3 << 3 << false;
}

void ModuleRegistryTest::abortOnLostConnection()
{
    QFETCH(int, operationState);
    QFETCH(int, main);
    QFETCH(int, reserve);
    QFETCH(bool, aborted);
    StationFixture f({}, QStringLiteral("[1:5]\r\n"));
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(1, 5, 2);
    // dataState 1 keeps the first report from starting a read. The report (0, 0) puts both
    // machines in RUN, so the report under test is a change from that.
    r.module(i).dataState = 1;
    r.SetModuleState(i, 0, 0);
    // operationState is set after the first report, so only the report under test acts on it.
    r.module(i).operationState = quint8(operationState);
    QSignalSpy abort(&r, &ModuleRegistry::exchangeAbortRequested);
    r.SetModuleState(i, main, reserve);
    QCOMPARE(abort.count(), aborted ? 1 : 0);
    if (aborted) {
        QCOMPARE(abort[0][0].toInt(), i);
        QCOMPARE(abort[0][1].toString(), QStringLiteral("нет связи с модулем"));
        // The abort carries the module index, the reason text and the value 1.
        QCOMPARE(abort[0][2].toInt(), 1);
    }
}

void ModuleRegistryTest::alertsOnlyOnChangeToDisconnected()
{
    StationFixture f(QStringLiteral("Sounds=1\r\n"), QStringLiteral("[1:5]\r\n"));
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(1, 5, 2);
    r.module(i).dataState = 1;
    QSignalSpy melodies(&f.station->tones(), &TonePlayer::melodyQueued);
    QSignalSpy alerts(&r, &ModuleRegistry::moduleAlertRaised);

    // Main going to 5 raises one alert with the value 3, queues tone preset 3 (Sounds=1), and logs
    // a level 1, type 2 event.
    r.SetModuleState(i, 5, 0);
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts[0][1].toString(), QStringLiteral("Нет связи с ГЛАВНОЙ машиной модуля!"));
    QCOMPARE(alerts[0][2].toInt(), 3);
    QCOMPARE(melodies.count(), 1);
    QCOMPARE(melodies[0][0].value<QList<Tone>>(), TonePlayer::preset(3));
    const EventRecord &e = f.events().at(f.events().count() - 1);
    QCOMPARE(e.message, QStringLiteral("Нет связи с ГЛАВНОЙ машиной модуля!"));
    QCOMPARE(int(e.level), 1);
    QCOMPARE(int(e.type), 2);

    // Main stays at 5 while the reserve changes: no new alert for the main machine.
    r.SetModuleState(i, 5, 3);
    QCOMPARE(alerts.count(), 1);
    r.SetModuleState(i, 5, 5);
    QCOMPARE(alerts.count(), 2);
    QCOMPARE(alerts[1][1].toString(), QStringLiteral("Нет связи с РЕЗЕРВНОЙ машиной модуля!"));
    QCOMPARE(melodies.count(), 2);
    r.SetModuleState(i, 5, 5);
    QCOMPARE(alerts.count(), 2);
    // Back and lost again: a new alert.
    r.SetModuleState(i, 0, 5);
    r.SetModuleState(i, 5, 5);
    QCOMPARE(alerts.count(), 3);
}

void ModuleRegistryTest::alertIsSilentWithSoundsOff()
{
    StationFixture f(QStringLiteral("Sounds=0\r\n"), QStringLiteral("[1:5]\r\n"));
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(1, 5, 2);
    QSignalSpy melodies(&f.station->tones(), &TonePlayer::melodyQueued);
    // The reserve changing from 6 to 5 still logs its event, but with Sounds=0 no melody is
    // queued.
    r.SetModuleState(i, 6, 5);
    QCOMPARE(f.eventMessages().last(), QStringLiteral("Нет связи с РЕЗЕРВНОЙ машиной модуля!"));
    QCOMPARE(melodies.count(), 0);
}

void ModuleRegistryTest::lbr8Reactions()
{
    StationFixture f(QStringLiteral("Sounds=1\r\n"), QStringLiteral("[0:3]\r\nBaseAddr=8000\r\nHndCount=2\r\nNumValency=3\r\n"));
    ModuleRegistry &r = f.modules();
    // These three keys are the minimum an LBR8 module needs to keep operationState 1 and react to
    // reports.
    const int i = r.AddModule(0, 3, 4);
    QSignalSpy reads(&r, &ModuleRegistry::moduleReadRequested);
    QSignalSpy aborts(&r, &ModuleRegistry::exchangeAbortRequested);
    QSignalSpy melodies(&f.station->tones(), &TonePlayer::melodyQueued);

    // An LBR8 module is in service in state 1: the station starts its read at once.
    r.SetModuleState(i, 1, 6);
    QCOMPARE(reads.count(), 1);
    QCOMPARE(reads[0][1].value<Plan>(), Plan::Lbr8);
    const QStringList events = f.eventMessages();
    QCOMPARE(events.mid(events.size() - 2), (QStringList{QStringLiteral("Связь с модулем установлена первый раз"),
                                                        QStringLiteral("Начинаем чтение данных: связь установлена в первый раз")}));
    // A reserve change alone is no change for a one-machine module.
    r.SetModuleState(i, 1, 5);
    QCOMPARE(reads.count(), 1);
    QCOMPARE(melodies.count(), 0);

    r.module(i).operationState = 2;
    // With a read running, losing the single machine aborts it. It logs the one-machine text and
    // queues tone preset 10 rather than preset 3.
    r.SetModuleState(i, 5, 5);
    QCOMPARE(aborts.count(), 1);
    QCOMPARE(f.eventMessages().last(), QStringLiteral("Нет связи с модулем!"));
    QCOMPARE(melodies.count(), 1);
    QCOMPARE(melodies[0][0].value<QList<Tone>>(), TonePlayer::preset(10));

    r.module(i).operationState = 1;
    r.module(i).dataState = 1;
    // Once read (dataState 1), a return to state 1 logs the plain connection event and requests no
    // new read.
    r.SetModuleState(i, 1, 5);
    QCOMPARE(f.eventMessages().last(), QStringLiteral("Связь с модулем установлена"));
    QCOMPARE(reads.count(), 1);
}

void ModuleRegistryTest::unknownKindsGetNoReactions()
{
    StationFixture f(QStringLiteral("Sounds=1\r\n"), QStringLiteral("[1:5]\r\n[1:6]\r\n"));
    ModuleRegistry &r = f.modules();
    const int unknown = r.AddModule(1, 5, 0);
    const int unreadable = r.AddModule(1, 6, 2);
    // Kind 3 is set after the module is added, so it starts as an MTX module and SetModuleType
    // switches it.
    r.SetModuleType(unreadable, 3);
    QCOMPARE(int(r.module(unreadable).kindCode), 3);
    QSignalSpy reads(&r, &ModuleRegistry::moduleReadRequested);
    QSignalSpy alerts(&r, &ModuleRegistry::moduleAlertRaised);
    QSignalSpy rack(&r, &ModuleRegistry::rackRepaintRequested);
    QSignalSpy connected(&r, &ModuleRegistry::connectedModulesChanged);
    const int before = f.events().count();
    for (int i : {unknown, unreadable}) {
        r.SetModuleState(i, 0, 0);
        r.SetModuleState(i, 5, 5);
    }
    QCOMPARE(f.events().count(), before);
    QCOMPARE(reads.count(), 0);
    QCOMPARE(alerts.count(), 0);
    // The states are stored and shown all the same.
    QCOMPARE(int(r.module(unknown).mainState), 5);
    // Two reports for each of the two modules give four rack repaints and four lists of connected
    // modules. The first report of the unknown module lists it, and its (5, 5) report empties the
    // list again.
    QCOMPARE(rack.count(), 4);
    QCOMPARE(connected.count(), 4);
    QCOMPARE(connected[0][0].toStringList(), QStringList{QStringLiteral("5 - Модуль 5")});
    QCOMPARE(connected[1][0].toStringList(), QStringList());
}

void ModuleRegistryTest::closingKeepsTerminalPanels()
{
    StationFixture f({}, QStringLiteral("[1:5]\r\n"));
    ModuleRegistry &r = f.modules();
    const int i = r.AddModule(1, 5, 2);
    QSignalSpy terminal(&r, &ModuleRegistry::terminalPanelsChanged);
    // Both machines at 3 emit one terminal panel change.
    r.SetModuleState(i, 3, 3);
    QCOMPARE(terminal.count(), 1);
    f.station->close();
    // After close, the polling timer is stopped and reports no longer emit terminal panel changes.
    QVERIFY(r.closing());
    QVERIFY(!r.module(i).pollingTimer->isActive());
    r.SetModuleState(i, 6, 6);
    QCOMPARE(terminal.count(), 1);
}

// ---- Progress and subscribers -----------------------------------------------------------------

void ModuleRegistryTest::statusLine()
{
    StationFixture f({}, QStringLiteral("[1:1]\r\n[1:2]\r\n[1:3]\r\n"));
    ModuleRegistry &r = f.modules();
    for (int n = 1; n <= 3; ++n)
        r.AddModule(1, n, 2);
    QSignalSpy line(&r, &ModuleRegistry::statusLineChanged);
    QCOMPARE(r.statusLineText(), QString());
    r.module(0).operationState = 2;
    r.module(1).operationState = 3;
    // ProgressReset starts a module at 0%, and the line covers only modules in operationState 2 or
    // 3.
    r.ProgressReset(0);
    r.ProgressReset(1);
    QCOMPARE(line.last()[0].toString(), QStringLiteral("Чтение/запись, 0% выполнено"));
    r.ProgressStep(0, 10.4f);
    r.ProgressStep(1, 20.6f);
    // Rounded values 10 and 21, integer average 15; the idle module does not count.
    r.ProgressStep(2, 90.0f);
    QCOMPARE(line.last()[0].toString(), QStringLiteral("Чтение/запись, 15% выполнено"));
    r.module(0).operationState = 1;
    r.module(1).operationState = 1;
    // Changing operationState directly emits nothing, so the line must be rebuilt by hand. With no
    // module reading or writing, it is empty.
    r.refreshStatusLine();
    QCOMPARE(line.last()[0].toString(), QString());
}

void ModuleRegistryTest::subscribersAreFoundByModuleAndLine()
{
    StationFixture f({}, QStringLiteral("[1:5]\r\n[2:5]\r\n"));
    ModuleRegistry &r = f.modules();
    const int a = r.AddModule(1, 5, 2);
    const int b = r.AddModule(2, 5, 2);
    QList<QList<int>> lookups;
    // The lookup runs only when a record is created, with the module's server and module numbers
    // and the line. A later findOrAddSubscriber that finds the record does not call it again.
    r.setDirectoryLookup([&](TSubscrCollectionItem &s, int server, int module) {
        lookups << QList<int>{server, module, s.lineNumber};
        s.editDirectory().lastName = QStringLiteral("Иванов");
    });
    bool created = false;
    QCOMPARE(r.findSubscriber(a, 40), -1);
    // created reports whether the call made a new record. It may be left out, as in the two calls
    // that follow.
    const int p40 = r.findOrAddSubscriber(a, 40, &created);
    QVERIFY(created);
    const int p3 = r.findOrAddSubscriber(a, 3);
    const int q40 = r.findOrAddSubscriber(b, 40);
    QCOMPARE(r.findOrAddSubscriber(a, 40, &created), p40);
    QVERIFY(!created);
    QCOMPARE(r.subscriberCount(), 3);
    QCOMPARE(r.findSubscriber(a, 3), p3);
    QCOMPARE(r.findSubscriber(b, 40), q40);
    QCOMPARE(r.findSubscriber(b, 3), -1);
    QCOMPARE(int(r.subscriber(q40).moduleIndex), b);
    QCOMPARE(r.subscriber(p40).directory().lastName, QStringLiteral("Иванов"));
    QCOMPARE(lookups, (QList<QList<int>>{{1, 5, 40}, {1, 5, 3}, {2, 5, 40}}));
    // A copied record carries its own copy of the directory data.
    TSubscrCollectionItem copy = r.subscriber(p40);
    copy.editDirectory().lastName = QStringLiteral("Петров");
    QCOMPARE(r.subscriber(p40).directory().lastName, QStringLiteral("Иванов"));
}

// Runs the slots with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(ModuleRegistryTest)
#include "ModuleRegistryTest.moc"
