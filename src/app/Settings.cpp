/*
 * Fills a Settings object from zelvar.ini, starting from the defaults in its declaration and
 * overwriting them key by key from [Options], [AON], [HotelOptions] and [SubTrans]. Three local
 * helpers read a string, an integer, or an integer with a lower bound. A shared failed flag lets
 * every key still be read after a bad one, and the result is dropped only at the end. Values that
 * are replaced or skipped are collected in replaced and subTransSkipped for the caller to report.
 */
#include "Settings.h"

#include "platform/CodePage.h"

#include <QCryptographicHash>
#include <QTime>

namespace {
const QString kOptions = QStringLiteral("Options");
}

QString Settings::defaultForceCodeMd5()
{
    // toHex gives lower-case digits, the same form as a ForceCodeMD5 value after the toLower
    // below.
    return QString::fromLatin1(QCryptographicHash::hash("brux", QCryptographicHash::Md5).toHex());
}

// A word is lower-cased by code page 1251 rules and cut to its first ten characters.
QString Settings::statusKey(const QString &word) { return CodePage::lower1251(word).left(10); }

QStringList Settings::aonItems() const
{
    QStringList items;
    for (int i = 0; i < 10; ++i)
        items << QString::number(i) + QLatin1String(" - ") + aonCategories[size_t(i)];
    return items;
}

std::optional<Settings> Settings::read(const IniFile &ini)
{
    Settings s;
    // Set before reading, so that an empty or missing ForceCodeMD5 keeps this value.
    s.forceCodeMd5 = defaultForceCodeMd5();
    bool failed = false;
    auto str = [&](const char *key, const QString &def) { return ini.readString(kOptions, QLatin1String(key), def); };
    auto num = [&](const char *key, int def) {
        const auto v = ini.readInteger(kOptions, QLatin1String(key), def);
        // A key that holds no number marks the whole read as failed, yet the default is returned
        // so that reading goes on.
        if (!v)
            failed = true;
        return v.value_or(def);
    };
    auto atLeast = [&](const char *key, int def, int min) {
        const int v = num(key, def);
        if (v >= min)
            return v;
        // The raw text is read again for the report; for example, TermMaxLineCount=0 with a
        // minimum of 1 gives 250 and records {"TermMaxLineCount", "0", 250}.
        s.replaced.append({QLatin1String(key), str(key, {}), def});
        return def;
    };

    s.oneCopy = str("OneCopy", s.oneCopy);
    s.localization = str("Localization", s.localization);
    s.serversIniFile = str("ServersIniFile", s.serversIniFile);
    s.modulesIniFile = str("ModulesIniFile", s.modulesIniFile);
    s.modulesDataFile = str("ModulesDataFile", s.modulesDataFile);
    s.reportFile = str("ReportFile", s.reportFile);
    s.subscrDataFile = str("SubscrDataFile", s.subscrDataFile);
    s.diagResultsCode = str("DiagResultsCode", s.diagResultsCode);
    s.talkCodes = str("TalkCodes", s.talkCodes);
    s.helpFile = str("HelpFile", s.helpFile);
    s.debugLogLevel = num("DebugLogLevel", s.debugLogLevel);
    s.sounds = num("Sounds", s.sounds);
    s.termMaxLineCount = atLeast("TermMaxLineCount", s.termMaxLineCount, 1);
    s.ikVk = num("IkVk", s.ikVk);
    s.event = num("Event", s.event);
    s.term = num("Term", s.term);
    s.diagn = num("Diagn", s.diagn);
    s.isdn = num("ISDN", s.isdn);
    s.blackList = num("BlackList", s.blackList);
    s.stativ = num("Stativ", s.stativ);
    s.jqBlock = num("JQblock", s.jqBlock);
    s.saveLastReadedModules = num("SaveLastReadedModules", s.saveLastReadedModules);
    s.reconnect = num("Reconnect", s.reconnect);
    s.blSecond = str("BLSecond", s.blSecond).left(255);
    // Out-of-range values are clamped without being recorded: 9 becomes 7 and 2 becomes 3.
    s.directoryDigits = qBound(3, num("NumCount", s.directoryDigits), 7);
    s.defaultUser = str("DefaultUser", s.defaultUser);
    s.defaultPassw = str("DefaultPassw", s.defaultPassw);
    s.autoLogin = num("AutoLogin", s.autoLogin);
    s.stativRePaint = atLeast("StativRePaint", s.stativRePaint, 0);   // 0: the timer does not run
    s.onAlertMailNotification = num("OnAlertMailNotification", s.onAlertMailNotification);
    s.enableShadow = num("EnableShadow", s.enableShadow);
    s.shadow = num("shadow", s.shadow);
    s.showBadTimeError = num("ShowBadTimeError", s.showBadTimeError);
    s.lanCommLog = num("LanCommLog", s.lanCommLog);
    s.webVexaAddr = str("WebVexaAddr", s.webVexaAddr);
    s.webVexaPort = str("WebVexaPort", s.webVexaPort);
    s.debug = num("debug", s.debug);

    // The login mask is one byte in two hexadecimal digits, read alike by every reader of zelvar.psw.
    if (const QString mask = str("LoginMask", {}).trimmed(); !mask.isEmpty()) {
        const std::optional<quint32> m = IniFile::parseHex(mask);
        // "A5" gives 0xA5; "1FF" parses but is longer than two digits, so it fails the read.
        if (m && mask.size() <= 2)
            s.loginMask = int(*m);
        else
            failed = true;
    }
    const QString md5 = str("ForceCodeMD5", QString()).toLower();
    if (!md5.isEmpty())
        s.forceCodeMd5 = md5;
    s.linkSalt = str("LinkSalt", s.linkSalt);
    s.errorListMax = atLeast("ErrorListMax", s.errorListMax, 1);
    s.eventTableMax = atLeast("EventTableMax", s.eventTableMax, 1);

    for (int i = 0; i < 10; ++i)
        s.aonCategories[size_t(i)] = ini.readString(QStringLiteral("AON"), QStringLiteral("cat") + QString::number(i));

    const QString hotel = QStringLiteral("HotelOptions");
    // Only the exact text "True" turns it on; "true" or "1" leave it off.
    s.hotel = ini.readString(hotel, QStringLiteral("Hotel"), QStringLiteral("False")) == QLatin1String("True");
    QString delay = ini.readString(hotel, QStringLiteral("HotelTimerDelay"), QString());
    if (delay.isEmpty())
        delay = QStringLiteral("00:02:00");   // an empty value counts as missing, as for the numbers
    QTime t = QTime::fromString(delay, QStringLiteral("H:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(delay, QStringLiteral("H:mm"));
    if (!t.isValid())
        failed = true;
    else
        s.hotelTimerDelayMs = t.hour() * 3600000 + t.minute() * 60000;
    s.hotelTimerEnable = ini.readString(hotel, QStringLiteral("HotelTimerEnable"), QStringLiteral("False")) == QLatin1String("True");

    // Status words: a later key for the same slot replaces an earlier one; a value that is not a
    // number ends the section; a slot outside 0..24 is skipped and reported.
    const QString subTrans = QStringLiteral("SubTrans");
    for (const QString &key : ini.keys(subTrans)) {
        const QString value = ini.readString(subTrans, key, QStringLiteral("23"));
        // The key is the status word and the value is its slot; an empty value counts as slot 23.
        const auto slot = IniFile::parseInteger(value.isEmpty() ? QStringLiteral("23") : value);
        if (!slot)
            break;
        if (*slot < 0 || *slot > 24) {
            s.subTransSkipped.append({key, value});
            continue;
        }
        s.subTrans[size_t(*slot)] = statusKey(key);
    }

    // Failure is decided only after every section has been read, and the notices gathered above
    // are discarded along with the settings.
    if (failed)
        return std::nullopt;
    return s;
}
