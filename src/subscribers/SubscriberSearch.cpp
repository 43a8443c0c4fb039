/*
 * Matches subscriber records against a search query and finds the next matching row of the
 * subscriber table. The constructor folds each query text once: names and address become
 * Windows-1251 needles, and the number and each module's prefixes become lower-case strings.
 * matches() then picks the comparison by kind. find() walks the table's visible rows in order and
 * tests each row's record.
 */
#include "SubscriberSearch.h"

#include "DirectoryNumber.h"
#include "SubscriberTable.h"
#include "app/ModuleRegistry.h"
#include "app/TSubscrCollectionItem.h"
#include "platform/CodePage.h"

#include <array>

namespace {

// Each Windows-1251 byte to the byte of its lower-case letter, Ё and ё to е.
const std::array<quint8, 256> &searchFoldTable()
{
    // Built once, on first use. A byte whose lowered form does not convert back to exactly one
    // 1251 byte maps to itself, so the table never produces a byte outside the code page.
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const QChar c = CodePage::fromCp1251Char(char(b));
            QString lower = CodePage::lower1251(QString(c));
            if (lower == QStringLiteral("ё"))
                lower = QStringLiteral("е");
            bool exact = true;
            const QByteArray back = CodePage::toCp1251(lower, &exact);
            t[size_t(b)] = exact && back.size() == 1 ? quint8(back[0]) : quint8(b);
        }
        return t;
    }();
    return table;
}

} // namespace

SubscriberSearch::SubscriberSearch(const ModuleRegistry &registry, const Query &query)
    : registry_(registry), query_(query)
{
    number_ = fold(query.number);
    last_ = needle(query.lastName);
    first_ = needle(query.firstName);
    middle_ = needle(query.middleName);
    address_ = needle(query.address);
    // Prefixes are folded only for a number search, because numberMatches is only reached from
    // that case.
    if (query.kind == ByNumber) {
        prefixes_.resize(size_t(registry.count()));
        for (int m = 0; m < registry.count(); ++m)
            for (const QString &p : registry.module(m).prefixTable)
                prefixes_[size_t(m)] << fold(p.left(DirectoryNumber::kMaxLength));
    }
}

bool SubscriberSearch::numberMatches(const TSubscrCollectionItem &s) const
{
    // The grid's first column without building it: the prefix, the tens and units with two
    // digits at least, cut to seven characters; "-------" for a line without number.
    char16_t cell[24];
    qsizetype n = 0;
    // A record whose module or prefix index falls outside the folded tables shows as "-------",
    // like a line without number.
    const QStringList *prefixes = s.moduleIndex >= 0 && size_t(s.moduleIndex) < prefixes_.size() ? &prefixes_[size_t(s.moduleIndex)] : nullptr;
    if (prefixes && s.prefixIndex != DirectoryNumber::kNoPrefix && s.prefixIndex >= 0 && s.prefixIndex < prefixes->size()) {
        const QString &p = (*prefixes)[s.prefixIndex];
        for (const QChar c : p)
            cell[n++] = c.unicode();
        int v = s.tensUnits;
        char digits[8];
        int d = 0;
        // Digits come out least significant first and are reversed by the loop below: tensUnits 5
        // gives "05", -3 gives "-3", 123 gives "123".
        for (int a = v < 0 ? -v : v; a > 0 || d < (v < 0 ? 1 : 2); a /= 10)
            digits[d++] = char('0' + a % 10);
        if (v < 0)
            digits[d++] = '-';
        while (d > 0)
            cell[n++] = char16_t(digits[--d]);
    } else {
        for (const char c : {'-', '-', '-', '-', '-', '-', '-'})
            cell[n++] = char16_t(c);
    }
    // The cell is cut after it is built. With prefix "12345" and tensUnits 678, it holds
    // "12345678" and is compared as "1234567".
    const QStringView text(cell, qMin<qsizetype>(n, DirectoryNumber::kMaxLength));
    return query_.wholeWord ? text == number_ : text.contains(number_);
}

QString SubscriberSearch::fold(const QString &text)
{
    QString out = CodePage::lower1251(text);
    out.replace(QChar(0x451), QChar(0x435));
    return out;
}

SubscriberSearch::Needle SubscriberSearch::needle(const QString &text)
{
    Needle n;
    n.bytes = CodePage::toCp1251(fold(text), &n.representable);
    return n;
}

bool SubscriberSearch::fieldMatches(const char *data, qsizetype size, const Needle &n, bool emptyMatchesAll) const
{
    if (!n.representable)
        return false;
    // The haystack bytes are folded through the table; the needle was folded when it was made.
    const qsizetype m = n.bytes.size();
    if (query_.wholeWord && m != size)
        return false;
    // With whole word, this is reached only when the field is empty as well, so an empty text
    // matches an empty field.
    if (m == 0)
        return query_.wholeWord || emptyMatchesAll;
    if (m > size)
        return false;
    const auto &fold = searchFoldTable();
    const auto *h = reinterpret_cast<const quint8 *>(data);
    const auto *p = reinterpret_cast<const quint8 *>(n.bytes.constData());
    // With whole word the lengths are already equal, so only offset 0 is tried.
    const qsizetype last = query_.wholeWord ? 0 : size - m;
    for (qsizetype i = 0; i <= last; ++i) {
        if (fold[h[i]] != p[0])
            continue;
        qsizetype j = 1;
        while (j < m && fold[h[i + j]] == p[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

bool SubscriberSearch::textMatches(const QString &text, const Needle &n, bool emptyMatchesAll) const
{
    const QByteArray bytes = CodePage::toCp1251(text);
    return fieldMatches(bytes.constData(), bytes.size(), n, emptyMatchesAll);
}

bool SubscriberSearch::matches(const TSubscrCollectionItem &s) const
{
    switch (query_.kind) {
    case ByNumber: {
        // An inside search for an empty number would match every cell, so it is refused here.
        if (number_.isEmpty() && !query_.wholeWord)
            return false;
        return numberMatches(s);
    }
    case ByName: {
        constexpr qsizetype kName = SubscriberDirectoryText::kNameLength;
        if (const SubscriberDirectoryText *t = s.directoryText()) {
            // The record shows its directory row unchanged: compare the row's bytes, cut as the
            // record keeps the names.
            const quint32 at = s.directoryOffset();
            auto field = [&](SubscriberDirectoryText::Field f, const Needle &n) {
                const QByteArrayView v = t->field(at, f);
                // The row's bytes are cut to the name length so that they compare as the record
                // keeps them.
                return fieldMatches(v.data(), qMin(v.size(), kName), n, true);
            };
            return field(SubscriberDirectoryText::LastName, last_) && field(SubscriberDirectoryText::FirstName, first_)
                && field(SubscriberDirectoryText::MiddleName, middle_);
        }
        // A record no longer showing its unchanged row is converted to 1251 here, one string per
        // field.
        const SubscriberDirectoryData d = s.directory();
        return textMatches(d.lastName, last_, true) && textMatches(d.firstName, first_, true)
            && textMatches(d.middleName, middle_, true);
    }
    case ByAddress: {
        constexpr qsizetype kAddress = SubscriberDirectoryText::kAddressLength;
        if (const SubscriberDirectoryText *t = s.directoryText()) {
            const QByteArrayView v = t->field(s.directoryOffset(), SubscriberDirectoryText::Address);
            return fieldMatches(v.data(), qMin(v.size(), kAddress), address_, false);
        }
        return textMatches(s.directory().address, address_, false);
    }
    }
    return false;
}

int SubscriberSearch::find(const SubscriberTable &table, int fromRow) const
{
    // A negative fromRow starts at row 0. A caller continues a search by passing the found row
    // plus one.
    for (int row = qMax(0, fromRow); row < table.rowCount(); ++row)
        if (matches(registry_.subscriber(table.positionAt(row))))
            return row;
    return -1;
}
