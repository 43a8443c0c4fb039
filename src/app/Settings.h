#pragma once

#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// Every setting of zelvar.ini, read once at start. Integer keys that hold no number make the whole
// read fail ("Ini file error."); a missing file or key gives the defaults below.
struct Settings {
    // [Options]
    QString oneCopy = QStringLiteral("1");
    QString localization;
    QString serversIniFile = QStringLiteral("servers.ini");
    QString modulesIniFile = QStringLiteral("modules.ini");
    QString modulesDataFile = QStringLiteral("modules.dat");
    QString reportFile = QStringLiteral("Russian.frf");
    QString subscrDataFile = QStringLiteral("subscr.dat");
    QString diagResultsCode = QStringLiteral("result.csv");
    QString talkCodes = QStringLiteral("talkcodes.csv");
    QString helpFile = QStringLiteral("zelvar.hlp");
    int debugLogLevel = 0;
    int sounds = 1;
    int termMaxLineCount = 250;
    int ikVk = 0;
    int event = 0;
    int term = 0;
    int diagn = 0;
    int isdn = 0;
    int blackList = 0;
    int stativ = 0;
    int jqBlock = 0;
    int saveLastReadedModules = 0;
    int reconnect = 0;
    QString blSecond;
    int directoryDigits = 7;           // "NumCount": digits of a directory number, 3..7
    QString defaultUser;
    QString defaultPassw;
    int autoLogin = 0;
    int stativRePaint = 10000;
    int onAlertMailNotification = 0;
    int enableShadow = 0;
    int shadow = 30;
    int showBadTimeError = 1;
    int lanCommLog = 0;                 // kept, not used
    QString webVexaAddr = QStringLiteral("127.0.0.1");   // kept, not used
    QString webVexaPort = QStringLiteral("12801");       // kept, not used
    int debug = 0;                      // [options] debug: enables the "Debug" command
    // Keys that replace constants of the Windows program (a site sets the values its exchange uses).
    int loginMask = 0xA5;               // LoginMask: scrambling of logins in zelvar.psw (two hex digits)
    QString forceCodeMd5 = QStringLiteral("a5f161bc32cf986ecd64d3df4cb15263"); // ForceCodeMD5: MD5 of the lower-cased forced-connection code
    QString linkSalt = QStringLiteral("ZELVAR01");       // LinkSalt: salt of the link's password check
    // Keys that bound what a run keeps in memory; older entries stay in the files.
    int errorListMax = 1000;            // ErrorListMax: alarm lines of the error list and its window
    int eventTableMax = 10000;          // EventTableMax: rows of the event table

    // [AON] cat0..cat9
    std::array<QString, 10> aonCategories;
    // [HotelOptions]
    bool hotel = false;                 // "Hotel" is exactly "True"
    int hotelTimerDelayMs = 120000;     // hours and minutes of "HotelTimerDelay"
    bool hotelTimerEnable = false;      // "HotelTimerEnable" is exactly "True"
    // [SubTrans]: 25 slots of status words, lower-cased and cut to 10 characters
    std::array<QString, 25> subTrans;

    // Items the reader noticed and went on past: SubTrans keys naming no slot.
    struct Notice {
        QString key;
        QString value;
    };
    QList<Notice> subTransSkipped;
    // Numbers that make no sense for their key (an interval below 0, a count below 1): replaced by
    // the key's default and told once at start.
    struct Replaced {
        QString key;
        QString value;
        int defaultValue = 0;
    };
    QList<Replaced> replaced;

    // Reads the settings; std::nullopt when an integer key holds no number (or a time no time).
    static std::optional<Settings> read(const IniFile &ini);
    static QString defaultForceCodeMd5();
    // The ten items of the category combo box: digit, " - ", name.
    QStringList aonItems() const;
    // Normalises a status word as the SubTrans table stores it.
    static QString statusKey(const QString &word);
};
