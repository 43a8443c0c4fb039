/*
 * Holds one card journal as rows of texts, builds its column list from the kind's column table,
 * and loads and saves it as a comma-separated file. load() resets the journal and passes the
 * file's bytes to parseFile(). parseFile() settles the text encoding, checks quoting, key columns
 * and row widths, and replaces the journal only when all checks pass, keeping unknown columns
 * after the journal's own. addRow, setValue and removeRow set the changed flag that save() tests.
 * When a file failed to load, save() keeps that file aside before the new rows take its place.
 */
#include "CardJournal.h"

#include "CardStrings.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

using CardColumn = CardJournal::Column;

// Each table lists the three key columns first, in the order rowsOf and addRow use by index. Band
// and caption are built-in texts that cardText::columnText translates, and an empty band means
// none.
const QList<CardColumn> cardWiringColumns{
    {"ServerNr", "Integer", 0, "", ""},
    {"ModuleNr", "Integer", 0, "", ""},
    {"Lna", "Integer", 0, "", ""},
    {"SkafNr1", "String", 20, "Шкаф I класса", "Nr шкафа"},
    {"GuardStrip1", "String", 20, "Шкаф I класса", "защитная полоса"},
    {"Magistal1", "String", 20, "Шкаф I класса", "магистраль"},
    {"SkafNr2", "String", 20, "Шкаф II класса", "Nr шкафа"},
    {"Raspr2", "String", 20, "Шкаф II класса", "распр."},
    {"Space", "Integer", 0, "", "место крюков, штырей"},
    {"AirLine", "String", 20, "Длинна, м", "воздушной лигии"},
    {"OnewayCab", "String", 20, "Длинна, м", "однонаправленного кабеля"},
    {"Zatuh", "String", 20, "", "Затух.неп."},
    {"Soprat", "String", 20, "", "Сопротив. шлейф.-ом"},
};

const QList<CardColumn> cardSetsColumns{
    {"ServerNr", "Integer", 0, "", ""},
    {"ModuleNr", "String", 20, "", ""},
    {"Lna", "Integer", 0, "", ""},
    {"OpType", "String", 20, "", "Тип операции"},
    {"data1", "Date", 0, "Основной аппарат", "дата"},
    {"type1", "String", 20, "Основной аппарат", "тип"},
    {"data2", "Date", 0, "Добавочные приборы", "дата"},
    {"name2", "String", 20, "Добавочные приборы", "наименование"},
    {"note", "String", 20, "", "Примечание"},
};

const QList<CardColumn> cardFaultsColumns{
    {"ServerNr", "Integer", 0, "", ""},
    {"ModuleNr", "Integer", 0, "", ""},
    {"Lna", "Integer", 0, "", ""},
    {"Date1", "Date", 0, "Заявлено", "дата"},
    {"Time1", "Time", 0, "Заявлено", "время"},
    {"descr1", "String", 50, "Заявлено", "о чем заявлено"},
    {"damage", "String", 20, "Измерено", "характер поврежд. по измер. столу"},
    {"sign", "String", 20, "Измерено", "подпись"},
    {"Date2", "Date", 0, "Передано на исправление", "дата"},
    {"Time2", "Time", 0, "Передано на исправление", "время"},
    {"ToWhom", "String", 20, "Передано на исправление", "кому"},
    {"Date3", "Date", 0, "Исправлено", "дата"},
    {"Time3", "Time", 0, "Исправлено", "время"},
    {"Whom", "String", 20, "Исправлено", "кем"},
    {"Damage2", "String", 50, "Исправлено", "характер повреждения"},
    {"Note", "String", 20, "", "Примечание"},
};

// A key value as the file holds it; whitespace around it does not count.
int cardKeyValue(const QString &text, bool *ok)
{
    // " 12 " gives 12 with *ok true; an empty text or "x" sets *ok false.
    return text.trimmed().toInt(ok);
}

} // namespace

CardJournal::CardJournal(Kind kind) : kind_(kind)
{
    // Names and file columns are filled in step, so index c means the same column in both;
    // parseFile extends both the same way.
    for (const Column &c : ownColumns(kind)) {
        column_names_ << QString::fromLatin1(c.name);
        file_columns_.append({QString::fromLatin1(c.name), QString::fromLatin1(c.type), c.size});
    }
}

QString CardJournal::fileName(Kind kind)
{
    // The enum values are the file numbers, so Sets (3) gives DATA/card3.csv.
    return QStringLiteral("DATA/card%1.csv").arg(int(kind));
}

const QList<CardJournal::Column> &CardJournal::ownColumns(Kind kind)
{
    switch (kind) {
    case Wiring: return cardWiringColumns;
    case Sets: return cardSetsColumns;
    case Faults: break;
    }
    // Faults, and any value outside the enum, get the fault-report table.
    return cardFaultsColumns;
}

QStringList CardJournal::columnNames() const { return column_names_; }

QList<int> CardJournal::rowsOf(int serverNr, int moduleNr, int lna) const
{
    QList<int> out;
    for (int i = 0; i < rows_.size(); ++i) {
        bool a = false, b = false, c = false;
        const QStringList &r = rows_[i];
        // A key that is not a number never matches, even where toInt gives 0 and the wanted key is
        // 0.
        if (cardKeyValue(r[0], &a) == serverNr && cardKeyValue(r[1], &b) == moduleNr && cardKeyValue(r[2], &c) == lna && a
            && b && c)
            out << i;
    }
    return out;
}

int CardJournal::addRow(int serverNr, int moduleNr, int lna)
{
    // Every column, extra ones included, starts as an empty text; only the keys are filled.
    QStringList row(column_names_.size());
    row[0] = QString::number(serverNr);
    row[1] = QString::number(moduleNr);
    row[2] = QString::number(lna);
    rows_.append(row);
    changed_ = true;
    return int(rows_.size() - 1);
}

void CardJournal::setValue(int row, int column, const QString &value)
{
    // Key columns cannot be edited here, so a row never moves to another line; indices out of
    // range are ignored.
    if (row < 0 || row >= rows_.size() || column < kKeyColumns || column >= column_names_.size())
        return;
    QString v = value;
    // A text column is cut to its size in characters. Columns of size 0 (dates, times, integers
    // and kept unknown columns) are never cut. An unchanged value leaves the changed flag alone.
    if (column < file_columns_.size() && file_columns_[column].size > 0)
        v.truncate(file_columns_[column].size);
    if (rows_[row][column] == v)
        return;
    rows_[row][column] = v;
    changed_ = true;
}

void CardJournal::removeRow(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    rows_.removeAt(row);
    changed_ = true;
}

QByteArray CardJournal::fileBytes() const
{
    return MemTableFile::write(file_columns_, rows_, u',');
}

bool CardJournal::parseFile(const QByteArray &input, QString *problem)
{
    QStringList notes;
    QByteArray bytes = input;
    // A journal saved again by another program in UTF-8 without a byte-order mark: Cyrillic text
    // in 1251 is never valid UTF-8, so valid UTF-8 with letters beyond ASCII is taken as such.
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        // A file that starts with the mark, or holds only ASCII bytes, is passed on as it is.
        bool ascii = true;
        for (const char ch : bytes)
            if (uchar(ch) >= 0x80) {
                ascii = false;
                break;
            }
        if (!ascii) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString decoded = utf8(bytes);
            if (!utf8.hasError()) {
                // Prepending the mark gives the bytes the form of a UTF-8 file with a mark, and
                // the note tells the operator how the text was read.
                bytes.prepend("\xEF\xBB\xBF");
                notes << S(cardText::kCardReadAsUtf8);
            }
        }
    }
    // Quotation marks come in pairs in every file this program writes (inner ones doubled).
    if (bytes.count('"') % 2 != 0) {
        if (problem)
            *problem = S(cardText::kCardBrokenQuoting);
        return false;
    }
    const MemTableFile::Table t = MemTableFile::read(bytes, u',');
    // A file with no header and no rows loads as an empty, unchanged journal.
    if (t.header.isEmpty() && t.rows.isEmpty()) {
        *this = CardJournal(kind_);
        return true;
    }
    QStringList missing;
    // Each key column must be in the header, and all missing ones are named in one message.
    for (int k = 0; k < kKeyColumns; ++k)
        if (t.column(column_names_[k]) < 0)
            missing << column_names_[k];
    if (!missing.isEmpty()) {
        if (problem)
            *problem = S(cardText::kCardMissingKeys).arg(missing.join(QStringLiteral(", ")));
        return false;
    }
    CardJournal out(kind_);
    QStringList extra;
    for (const QString &h : t.header)
        if (!h.isEmpty() && !out.column_names_.contains(h, Qt::CaseInsensitive)) {
            extra << h;
            out.column_names_ << h;
            out.file_columns_.append({h, QStringLiteral("String"), 0});
        }
    if (!extra.isEmpty())
        notes << S(cardText::kCardExtraColumns).arg(extra.join(QStringLiteral(", ")));
    for (int i = 0; i < t.rows.size(); ++i) {
        // Every row must have as many fields as the header; the message counts data rows from 1.
        if (t.rows[i].size() != t.header.size()) {
            if (problem)
                *problem = S(cardText::kCardBadRow).arg(i + 1);
            return false;
        }
        QStringList row;
        // Fields are laid out in the journal's column order, not the file's, by looking up each
        // name in the table.
        for (const QString &name : out.column_names_)
            row << t.value(i, name);
        out.rows_.append(row);
    }
    *this = std::move(out);
    if (problem)
        *problem = notes.join(QStringLiteral("; "));
    return true;
}

CardJournal::LoadResult CardJournal::load(const QString &path, QString *problem)
{
    *this = CardJournal(kind_);
    QFile f(path);
    if (!f.exists())
        return LoadResult::Missing;
    if (!f.open(QIODevice::ReadOnly)) {
        // Marking the file unread makes save keep the existing file aside instead of overwriting
        // its rows.
        file_not_read_ = true;
        if (problem)
            *problem = f.errorString();
        return LoadResult::Unreadable;
    }
    if (!parseFile(f.readAll(), problem)) {
        *this = CardJournal(kind_);
        file_not_read_ = true;
        return LoadResult::NotRead;
    }
    return LoadResult::Loaded;
}

bool CardJournal::save(const QString &path, QString *error, QString *keptAs)
{
    if (!changed_)
        return true;
    // The unread file is kept aside first, and the new rows are written, without a backup copy,
    // only when that succeeded. An empty aside path means failure and leaves both flags set, so a
    // later save tries again.
    if (file_not_read_ && QFileInfo::exists(path)) {
        // The file that could not be read goes aside with its rows, and the new rows are written.
        const QString aside = SafeFile::keepAside(path, Clock::now(), error);
        if (aside.isEmpty())
            return false;
        if (keptAs)
            *keptAs = aside;
        file_not_read_ = false;
        if (!SafeFile::write(path, fileBytes(), error))
            return false;
        changed_ = false;
        return true;
    }
    if (!SafeFile::writeWithBackup(path, fileBytes(), error))
        return false;
    changed_ = false;
    return true;
}
