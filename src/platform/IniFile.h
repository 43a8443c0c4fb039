#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// An ini file with the semantics of the Windows profile functions, so that the files stay
// exchangeable with stations kept on Windows: section and key names compare without regard to
// case, a missing key gives the caller's default, values are trimmed (one pair of enclosing double
// quotes is removed), text is Windows-1251 (or UTF-8 when the file starts with a byte-order mark),
// lines end in CR LF on write and in anything on read. Writing a key changes that line in place and
// keeps every other line, comment and the order of sections and keys. Sections are found through an
// index of their names, so a file of many thousand sections is read in time proportional to it.
class IniFile {
public:
    IniFile() = default;
    // Reads the file; a missing file gives an empty document (exists() false). An unreadable file
    // gives an empty document and sets *error.
    static IniFile load(const QString &path, QString *error = nullptr);
    static IniFile fromText(const QString &text);

    const QString &path() const { return path_; }
    bool exists() const { return exists_; }

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;                       // file order
    QStringList keys(const QString &section) const;     // file order, first spelling of each key

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // An integer key: decimal with optional sign, or hexadecimal after "$" or "0x". A missing or
    // empty value gives the default; anything else that is not a number gives std::nullopt, which
    // the reader of zelvar.ini treats as the start-up failure.
    std::optional<int> readInteger(const QString &section, const QString &key, int def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void eraseKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // Writes atomically (a temporary file, then rename). A file that did not exist is created with
    // owner-only permissions when ownerOnly is set.
    bool save(QString *error = nullptr, bool ownerOnly = false) const;
    bool saveAs(const QString &path, QString *error = nullptr, bool ownerOnly = false) const;
    QString toText() const;

    static std::optional<int> parseInteger(const QString &text);
    // Hexadecimal digits only (1 to 8 of them, no prefix or sign), surrounding blanks ignored.
    static std::optional<quint32> parseHex(const QString &text);

private:
    struct Line {
        QString raw;     // the line as read (kept for comments and blank lines)
        QString key;     // empty for a non key line
        QString value;
    };
    struct Section {
        QString name;    // empty for lines before the first section header
        std::vector<Line> lines;
    };

    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    static const Line *findLine(const Section &s, const QString &key);
    // Positions of the sections of this name (case-folded), in file order.
    const std::vector<size_t> *sectionsNamed(const QString &name) const;
    void rebuildIndex();

    QString path_;
    bool exists_ = false;
    bool utf8_ = false;
    std::vector<Section> sections_;
    QHash<QString, std::vector<size_t>> index_;
};
