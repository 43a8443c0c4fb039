#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class ModuleRegistry;
class SubscriberTable;
struct TSubscrCollectionItem;

// The search of the subscriber panel "Поиск абонента" over the rows the subscriber table shows, in
// their order: by directory number (the grid's first column), by the three names, or by address.
// "Whole word" asks for equal texts, otherwise a text is looked for inside the record's; empty name
// fields are not tested, an empty number or address matches nothing when looked for inside.
// Letter case does not count, and Ё is taken for Е. Records keep their names as Windows-1251
// bytes of the loaded directory, so the texts sought are folded to those bytes once and the
// records' bytes are compared through a table: a search of several hundred thousand records
// builds no string per record.
class SubscriberSearch {
public:
    enum Kind { ByNumber = 0, ByName = 1, ByAddress = 2 };
    struct Query {
        Kind kind = ByNumber;
        QString number;      // "№ (CHA)"
        QString lastName;    // "Фамилия"
        QString firstName;   // "Имя"
        QString middleName;  // "Отчество"
        QString address;     // "Адресс"
        bool wholeWord = true;
    };

    SubscriberSearch(const ModuleRegistry &registry, const Query &query);

    // Whether a record matches the query.
    bool matches(const TSubscrCollectionItem &s) const;
    // The first row of the table at or after fromRow whose record matches; -1 when none does.
    int find(const SubscriberTable &table, int fromRow) const;

    // The text folded as the search compares it: lower case of the 1251 repertoire, ё as е.
    static QString fold(const QString &text);

private:
    // A text sought, as folded Windows-1251 bytes; a text that 1251 cannot hold matches nothing.
    struct Needle {
        QByteArray bytes;
        bool representable = true;
        bool empty() const { return bytes.isEmpty(); }
    };
    static Needle needle(const QString &text);
    bool fieldMatches(const char *data, qsizetype size, const Needle &n, bool emptyMatchesAll) const;
    bool textMatches(const QString &text, const Needle &n, bool emptyMatchesAll) const;

    bool numberMatches(const TSubscrCollectionItem &s) const;

    const ModuleRegistry &registry_;
    Query query_;
    QString number_;   // folded
    // Each module's prefix texts, folded and cut to the grid's seven characters.
    std::vector<QStringList> prefixes_;
    Needle last_, first_, middle_, address_;
};
