/*
 * Parses ini text into sections that keep each line's raw text, and writes it back line by line so
 * that untouched lines survive unchanged. load decodes the bytes and hands the text to fromText,
 * which builds the sections and then the name index. Lookups go through that index to every
 * section of a name in file order, while writeString and eraseKey edit only the first one. Any
 * change to the positions of sections must be followed by rebuildIndex or a matching index update.
 */
#include "IniFile.h"

#include "CodePage.h"
#include "SafeFile.h"

#include <QFile>
#include <QSet>
#include <cctype>

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Blanks outside one pair of quotes go and blanks inside stay; a lone quote character (size 1) is
// kept as it is.
QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

// The returned document carries the path even when the file is missing or unreadable, so a later
// save() creates it there; exists_ stays false in both cases.
IniFile IniFile::load(const QString &path, QString *error)
{
    IniFile ini;
    ini.path_ = path;
    QFile f(path);
    if (!f.exists())
        return ini;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return ini;
    }
    QByteArray bytes = f.readAll();
    QString text;
    // A UTF-8 byte-order mark is stripped and remembered so that saveAs writes the file back as
    // UTF-8; anything else is read as Windows-1251.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
        ini.utf8_ = true;
    } else {
        text = CodePage::fromCp1251(bytes);
    }
    // fromText builds a fresh document, so path, existence and encoding are copied onto it
    // afterwards.
    IniFile parsed = fromText(text);
    parsed.path_ = path;
    parsed.exists_ = true;
    parsed.utf8_ = ini.utf8_;
    return parsed;
}

IniFile IniFile::fromText(const QString &text)
{
    IniFile ini;
    // An unnamed first section holds the lines before any header; it always exists, so every line
    // has a section to go to.
    ini.sections_.push_back(Section{});
    QString normalized = text;
    // CR LF is replaced first, then a lone CR, so a Windows line end makes one break and not an
    // empty line between.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(u'\r', u'\n');
    QStringList lines = normalized.split(u'\n');
    // A final line end would otherwise add an empty line, which toText would write out as an extra
    // blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &raw : lines) {
        const QString t = raw.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            // A '[' without a closing bracket falls through and is parsed as an ordinary line.
            if (close > 0) {
                ini.sections_.push_back(Section{t.mid(1, close - 1).trimmed(), {}});
                ini.sections_.back().lines.push_back(Line{raw, {}, {}});
                continue;
            }
        }
        Line line{raw, {}, {}};
        if (!t.isEmpty() && !t.startsWith(u';')) {
            // The key is what precedes the first '='; a line starting with '=' (eq 0) or without
            // one gets no key and is only carried through.
            const qsizetype eq = raw.indexOf(u'=');
            if (eq > 0) {
                line.key = raw.left(eq).trimmed();
                line.value = unquote(raw.mid(eq + 1));
            }
        }
        ini.sections_.back().lines.push_back(line);
    }
    ini.rebuildIndex();
    return ini;
}

void IniFile::rebuildIndex()
{
    // Sections with an empty name are left out of the index, so the leading section can never be
    // looked up by name.
    index_.clear();
    for (size_t i = 0; i < sections_.size(); ++i)
        if (!sections_[i].name.isEmpty())
            index_[sections_[i].name.toCaseFolded()].push_back(i);
}

const std::vector<size_t> *IniFile::sectionsNamed(const QString &name) const
{
    const auto it = index_.constFind(name.toCaseFolded());
    return it == index_.constEnd() ? nullptr : &it.value();
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const std::vector<size_t> *at = sectionsNamed(name);
    // When a name is repeated in the file, only its first section is returned.
    return at ? &sections_[at->front()] : nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const IniFile::Line *IniFile::findLine(const Section &s, const QString &key)
{
    for (const Line &l : s.lines)
        if (!l.key.isEmpty() && sameName(l.key, key))
            return &l;
    return nullptr;
}

bool IniFile::hasSection(const QString &section) const { return findSection(section) != nullptr; }

// Looks in every section of that name, as readString also does.
bool IniFile::hasKey(const QString &section, const QString &key) const
{
    if (const std::vector<size_t> *at = sectionsNamed(section))
        for (const size_t i : *at)
            if (findLine(sections_[i], key))
                return true;
    return false;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : sections_)
        if (!s.name.isEmpty())
            out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const std::vector<size_t> *at = sectionsNamed(section);
    if (!at)
        return out;
    QSet<QString> seen;
    for (const size_t i : *at) {
        for (const Line &l : sections_[i].lines) {
            // Keys compare case-folded, so Port and PORT in two sections of the same name yield
            // only the spelling met first.
            if (!l.key.isEmpty() && !seen.contains(l.key.toCaseFolded())) {
                seen.insert(l.key.toCaseFolded());
                out << l.key;
            }
        }
    }
    return out;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    // A section that appears twice (in two spellings) reads as one: the first occurrence of the
    // key wins.
    if (const std::vector<size_t> *at = sectionsNamed(section))
        for (const size_t i : *at)
            if (const Line *l = findLine(sections_[i], key))
                return l->value;
    return def;
}

std::optional<int> IniFile::parseInteger(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // '$FF' and '0xff' both give 255; hex is read as unsigned and keeps its bits, so '$FFFFFFFF'
    // gives -1.
    if (t.startsWith(u'$') || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const uint v = t.mid(t.startsWith(u'$') ? 1 : 2).toUInt(&ok, 16);
        return ok ? std::optional<int>(int(qint32(v))) : std::nullopt;
    }
    const int v = t.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<int> IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString v = readString(section, key, QString());
    // A key present with an empty value reads like a missing one and gives the default.
    if (v.isEmpty())
        return def;
    return parseInteger(v);
}

std::optional<quint32> IniFile::parseHex(const QString &text)
{
    const QString t = text.trimmed();
    // At most 8 digits keep the value within 32 bits, so the unchecked toUInt below cannot
    // overflow.
    if (t.isEmpty() || t.size() > 8)
        return std::nullopt;
    for (const QChar c : t)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'g'))
            return std::nullopt;
    return quint32(t.toUInt(nullptr, 16));
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        // A new section goes at the end, after a blank line when the file has content.
        if (!sections_.empty() && !(sections_.size() == 1 && sections_[0].lines.empty())) {
            auto &lastLines = sections_.back().lines;
            if (!lastLines.empty() && !lastLines.back().raw.trimmed().isEmpty())
                lastLines.push_back(Line{QString(), {}, {}});
        }
        sections_.push_back(Section{section, {Line{u'[' + section + u']', {}, {}}}});
        // Appending keeps every earlier position, so the index is extended instead of rebuilt.
        index_[section.toCaseFolded()].push_back(sections_.size() - 1);
        s = &sections_.back();
    }
    for (Line &l : s->lines) {
        if (!l.key.isEmpty() && sameName(l.key, key)) {
            l.value = value;
            // The raw line is rewritten as plain key=value, dropping the old spacing and quotes;
            // the stored key keeps its file spelling.
            l.raw = l.key + u'=' + value;
            return;
        }
    }
    // After the last non-blank line of the section.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && std::prev(pos)->raw.trimmed().isEmpty())
        --pos;
    s->lines.insert(pos, Line{key + u'=' + value, key, value});
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::eraseKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    // Only the first section of the name is edited; removing lines moves no section, so the index
    // stays valid.
    std::erase_if(s->lines, [&](const Line &l) { return !l.key.isEmpty() && sameName(l.key, key); });
}

void IniFile::eraseSection(const QString &section)
{
    // Every section of the name is removed, and the positions after them shift, hence the rebuild.
    std::erase_if(sections_, [&](const Section &s) { return !s.name.isEmpty() && sameName(s.name, section); });
    rebuildIndex();
}

QString IniFile::toText() const
{
    QString out;
    for (const Section &s : sections_)
        for (const Line &l : s.lines)
            out += l.raw + QLatin1String("\r\n");
    return out;
}

bool IniFile::save(QString *error, bool ownerOnly) const { return saveAs(path_, error, ownerOnly); }

bool IniFile::saveAs(const QString &path, QString *error, bool ownerOnly) const
{
    const QString text = toText();
    // Written in the encoding it was read in: a UTF-8 file gets its byte-order mark back, and
    // anything else becomes Windows-1251.
    const QByteArray bytes = utf8_ ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : CodePage::toCp1251(text);
    return SafeFile::write(path, bytes, error, ownerOnly);
}
