// The ini reader: any bytes as an ini file (Windows-1251, or UTF-8 after a byte-order mark), read
// as the program reads zelvar.ini (every setting) and a language file (the string registry and the
// captions of every section). Every key reads the same from the text the reader writes back, and
// writing one key changes that key only.

#include "FuzzSupport.h"

#include "app/Settings.h"
#include "platform/IniFile.h"
#include "platform/LanguageFile.h"
#include "platform/StringRegistry.h"

namespace {

// Every (section, key) with its value, in the reader's order.
QList<std::pair<QString, QString>> entries(const IniFile &ini)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section))
            out.append({section + u'\n' + key, ini.readString(section, key)});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    fuzz::check(station.write(QStringLiteral("zelvar.ini"), fuzz::bytes(data, size)), "cannot write zelvar.ini");
    QString error;
    IniFile ini = IniFile::load(station.path(QStringLiteral("zelvar.ini")), &error);
    fuzz::check(error.isEmpty() && ini.exists(), "a written file is not read");

    if (const auto settings = Settings::read(ini)) {
        (void)settings->aonItems();
        for (const QString &word : settings->subTrans)
            (void)Settings::statusKey(word);
    }

    const LanguageFile language = LanguageFile::load(station.path(QStringLiteral("zelvar.ini")));
    for (const QString &section : ini.sections())
        (void)language.captions(section);
    language.applyToRegistry();
    (void)StringRegistry::instance().yesMarkup();
    StringRegistry::instance().clearTranslation();

    const auto before = entries(ini);
    fuzz::check(entries(IniFile::fromText(ini.toText())) == before, "a key reads otherwise from the text written back");
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section)) {
            (void)ini.readInteger(section, key, 0);
            (void)IniFile::parseHex(ini.readString(section, key));
        }

    // One key rewritten in place: every other key keeps its value.
    const QStringList sections = ini.sections();
    if (!sections.isEmpty() && !ini.keys(sections.first()).isEmpty()) {
        const QString section = sections.first();
        const QString key = ini.keys(section).first();
        ini.writeString(section, key, QStringLiteral("1"));
        const IniFile reread = IniFile::fromText(ini.toText());
        fuzz::check(reread.readString(section, key) == QLatin1String("1"), "a written key does not read back");
        auto after = entries(reread);
        auto expected = before;
        for (auto &e : expected)
            if (e.first == section + u'\n' + key)
                e.second = QStringLiteral("1");
        fuzz::check(after == expected, "writing one key changed another");
    }
    return 0;
}
