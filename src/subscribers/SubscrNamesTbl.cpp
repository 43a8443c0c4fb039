/*
 * Keeps the subscriber directory in memory as a table keyed by server, module and line number,
 * loads it from its CSV file and writes it back. Loading runs on a separate thread; the public
 * accessors first call finishLoading, which waits for that thread and adopts its result, so
 * callers see the table only after the whole load is over. Each row keeps its four numbers and
 * either an offset into the loaded Windows-1251 text block or, once edited, the kEdited bit with
 * an index into edited_. An open-addressing hash index in slots_ finds a row by its three key
 * numbers, and materialized_ caches decoded rows. StoreSubscriberDirectory posts the records'
 * entries into the table, and save writes the file only when something changed and the file was
 * read completely.
 */
#include "SubscrNamesTbl.h"

#include "DirectoryStrings.h"
#include "app/ModuleRegistry.h"
#include "events/EventLog.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"
#include "platform/ThreadPriority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>

namespace {

// The column width that StoreSubscriberDirectory cuts the area number and the category to before
// posting them.
constexpr int kAreaLength = SubscriberDirectoryText::kColumnLength;
using Field = SubscriberDirectoryText::Field;

// Appends a number in decimal without building a string.
void appendNumber(QByteArray &out, qint64 v)
{
    char digits[24];
    int n = 0;
    const bool negative = v < 0;
    // Negating v + 1 and then adding 1 keeps the most negative qint64 from overflowing; 24 digits
    // hold its 19 digits and the sign.
    quint64 a = negative ? quint64(-(v + 1)) + 1 : quint64(v);
    // Digits come out least significant first and are written in reverse below, so 407 yields '7',
    // '0', '4' and is appended as "407"; zero still yields one digit because the loop runs at
    // least once.
    do {
        digits[n++] = char('0' + a % 10);
        a /= 10;
    } while (a > 0);
    if (negative)
        digits[n++] = '-';
    while (n > 0)
        out.append(digits[--n]);
}

// A value of the file: in double quotation marks, inner marks doubled, then the delimiter.
void appendQuoted(QByteArray &out, QByteArrayView value)
{
    out.append('"');
    // Each mark found is copied and then written once more, so a"b becomes "a""b"; in the file.
    for (;;) {
        const qsizetype q = value.indexOf('"');
        if (q < 0)
            break;
        out.append(value.first(q + 1));
        out.append('"');
        value = value.sliced(q + 1);
    }
    out.append(value);
    out.append("\";", 2);
}

void appendQuotedNumber(QByteArray &out, qint64 v)
{
    out.append('"');
    appendNumber(out, v);
    out.append("\";", 2);
}

} // namespace

const QStringList &SubscrNamesTbl::columnNames()
{
    // The order here is the column order toCsv writes, with the three key columns first and
    // IdentNr last.
    static const QStringList names = {
        QStringLiteral("ServerNr"), QStringLiteral("ModuleNr"), QStringLiteral("Lna"),
        QStringLiteral("FirstName"), QStringLiteral("MiddleName"), QStringLiteral("LastName"),
        QStringLiteral("Address"), QStringLiteral("Comment"), QStringLiteral("AreaNr"),
        QStringLiteral("Category"), QStringLiteral("IdentNr")};
    return names;
}

SubscrNamesTbl::SubscrNamesTbl(EventLog *events) : events_(events)
{
    // An empty block, so that row and lookup code always has a text block to dereference, even
    // before any load.
    loaded_.setText(new SubscriberDirectoryText);
}

SubscrNamesTbl::~SubscrNamesTbl()
{
    if (pending_.valid()) {
        // Setting the flag first lets the reading stop after the piece in hand, so the wait that
        // follows is short.
        cancel_->store(true);
        pending_.wait();
    }
}

// --- loading ----------------------------------------------------------------------------------------

void SubscrNamesTbl::reset()
{
    // Any pending load is settled first, so that it cannot be adopted later over the state cleared
    // here.
    finishLoading();
    loaded_.setText(new SubscriberDirectoryText);
    rows_.clear();
    slots_.clear();
    edited_.clear();
    materialized_.clear();
    problem_ = SubscrCsvReader::Problem::None;
    problem_text_.clear();
    changed_ = false;
}

void SubscrNamesTbl::open(const QString &path, const QString &readFrom)
{
    openInBackground(path, readFrom, {});
    // The same path as the background load, waited for at once, so the table is complete when this
    // returns.
    finishLoading();
}

void SubscrNamesTbl::openInBackground(const QString &path, const QString &readFrom, std::function<void()> loaded)
{
    reset();
    path_ = path;
    // The file can be read from one place and saved to another: read_from_ is only read, path_ is
    // what save writes.
    read_from_ = readFrom.isEmpty() ? path : readFrom;
    removeStrayTemporaries(read_from_);
    // Opened here, so that a renaming of its directory that follows does not lose it.
    auto file = std::make_shared<QFile>(read_from_);
    if (!file->exists()) {
        // Written when the table is saved.
        changed_ = true;
        if (loaded)
            loaded();
        return;
    }
    const bool opened = file->open(QIODevice::ReadOnly);
    // A new flag for each load, shared with its task, so a cancel reaches only the load it belongs
    // to.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    pending_ = std::async(std::launch::async, [file, opened, cancel = cancel_, loaded = std::move(loaded)] {
        // The window comes first.
        ThreadPriority::lowerCurrent();
        Loaded result;
        if (opened) {
            result = load(file, cancel.get());
        } else {
            result.content.problem = SubscrCsvReader::Problem::Unreadable;
            result.content.detail = file->errorString();
        }
        file->close();
        if (loaded)
            loaded();
        return result;
    });
}

SubscrNamesTbl::Loaded SubscrNamesTbl::load(const std::shared_ptr<QIODevice> &file, const std::atomic<bool> *cancel)
{
    Loaded result;
    result.content = SubscrCsvReader::read(*file, cancel);
    // The streamed reading leaves spare capacity in the block and the row vector; trimming it here
    // keeps only what the rows use.
    result.content.text->squeeze();
    result.content.rows.shrink_to_fit();
    // Offsets must stay below kEdited, because that bit marks an index into edited_ instead of an
    // offset into the block.
    if (result.content.text->size() >= qsizetype(kEdited)) {
        // Offsets would not fit; a directory file of gigabytes is not one this program wrote.
        result.content.rows.clear();
        result.content.problem = SubscrCsvReader::Problem::TooLarge;
        result.content.problemLine = 0;
    }
    // Built on the loading thread, so the caller does not pay for the index; after TooLarge it is
    // built over no rows and holds only empty slots.
    buildIndex(result.content.rows, result.buckets);
    return result;
}

void SubscrNamesTbl::finishLoading() const
{
    if (!pending_.valid())
        return;
    // get leaves the future invalid, so every later call returns at the check above.
    Loaded loaded = pending_.get();
    if (cancel_ && cancel_->load()) {
        // A load ended on purpose holds part of the file: it is neither taken nor ever saved.
        problem_ = SubscrCsvReader::Problem::Unreadable;
        return;
    }
    adopt(std::move(loaded));
}

void SubscrNamesTbl::adopt(Loaded loaded) const
{
    // The table takes ownership of the text block here; rows refer into it by offset.
    loaded_.setText(loaded.content.text.release());
    rows_ = std::move(loaded.content.rows);
    slots_ = std::move(loaded.buckets);
    edited_.clear();
    materialized_.clear();
    problem_ = loaded.content.problem;
    changed_ = false;
    if (problem_ == SubscrCsvReader::Problem::None)
        return;
    QString reason;
    using P = SubscrCsvReader::Problem;
    switch (problem_) {
    case P::Unreadable: reason = S(directory::kProblemUnreadable).arg(loaded.content.detail); break;
    case P::NoKeyColumns: reason = S(directory::kProblemNoKeyColumns); break;
    case P::UnknownColumn: reason = S(directory::kProblemUnknownColumn).arg(loaded.content.detail); break;
    case P::NotANumber: reason = S(directory::kProblemNotANumber).arg(loaded.content.detail); break;
    case P::ShortRow: reason = S(directory::kProblemShortRow); break;
    case P::ExtraValues: reason = S(directory::kProblemExtraValues); break;
    case P::OpenQuote: reason = S(directory::kProblemOpenQuote); break;
    case P::NotUtf8: reason = S(directory::kProblemNotUtf8); break;
    case P::NotCp1251: reason = S(directory::kProblemNotCp1251); break;
    case P::TooLarge: reason = S(directory::kProblemTooLarge); break;
    case P::None: break;
    }
    problem_text_ = loaded.content.problemLine > 0
                        ? S(directory::kProblemAtLine).arg(loaded.content.problemLine).arg(reason)
                        : reason;
    reportProblem();
}

void SubscrNamesTbl::reportProblem() const
{
    if (events_)
        events_->AddEvent(1, 3, -1, -1, S(directory::kNotReadCompletely).arg(read_from_, problem_text_));
}

void SubscrNamesTbl::removeStrayTemporaries(const QString &file) const
{
    // A save that was killed can leave its temporary files beside the directory: the new content or
    // the backup copy, named after the file with a dot and six random letters. The random part is
    // mixed case, which a name someone gives a copy by hand ("subscr.csv.backup") is not.
    const QFileInfo info(file);
    // The file name is escaped so its dots match only dots; the two lookaheads demand at least one
    // upper- and one lower-case letter among the six. For subscr.csv, subscr.csv.aBcDeF and
    // subscr.csv.bak.QwErTy match, while subscr.csv.backup does not.
    const QRegularExpression temporary(QStringLiteral("^%1(\\.bak)?\\.(?=[A-Za-z]*[A-Z])(?=[A-Za-z]*[a-z])[A-Za-z]{6}$")
                                           .arg(QRegularExpression::escape(info.fileName())));
    const QDir dir = info.absoluteDir();
    // The wildcard only narrows the listing; the expression above decides, and Hidden also lists
    // names the system hides.
    const QStringList candidates = dir.entryList({info.fileName() + QLatin1String(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : candidates) {
        // A name that matches but cannot be removed is left in place without an event.
        if (!temporary.match(name).hasMatch() || !QFile::remove(dir.filePath(name)))
            continue;
        if (events_)
            events_->AddEvent(2, 1, -1, -1, S(directory::kStrayRemoved).arg(dir.filePath(name)));
    }
}

bool SubscrNamesTbl::readCompletely() const
{
    finishLoading();
    return problem_ == SubscrCsvReader::Problem::None;
}

QString SubscrNamesTbl::readProblem() const
{
    finishLoading();
    return problem_text_;
}

bool SubscrNamesTbl::changed() const
{
    finishLoading();
    return changed_;
}

// --- the index ----------------------------------------------------------------------------------------

size_t SubscrNamesTbl::slotOf(int serverNr, int moduleNr, int lna, size_t mask)
{
    // The module number fills the upper 32 bits and the line number the lower 32, so all three
    // keys reach the hash; the final shift folds high bits into the low bits that the mask keeps.
    quint64 h = quint64(quint32(serverNr)) * 0x9E3779B97F4A7C15ull;
    h ^= (quint64(quint32(moduleNr)) << 32 | quint32(lna)) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    // The mask only works as a modulo when the capacity is a power of two, which buildIndex keeps.
    return size_t(h) & mask;
}

void SubscrNamesTbl::buildIndex(const std::vector<RowMeta> &rows, std::vector<quint32> &buckets)
{
    size_t capacity = 16;
    // At least twice as many slots as rows, so the table is never more than half full and every
    // probe reaches an empty slot; 100 rows get 256 slots.
    while (capacity < rows.size() * 2)
        capacity <<= 1;
    buckets.assign(capacity, kEmptySlot);
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowMeta &r = rows[i];
        // The first row of a line wins; a later one of the same line is kept but never found.
        for (size_t s = slotOf(r.serverNr, r.moduleNr, r.lna, mask);; s = (s + 1) & mask) {
            if (buckets[s] == kEmptySlot) {
                buckets[s] = quint32(i);
                break;
            }
            // A row with the same key as one already indexed is not given a slot, so findRow
            // returns the earlier one.
            if (sameLine(rows[buckets[s]], r.serverNr, r.moduleNr, r.lna))
                break;
        }
    }
}

int SubscrNamesTbl::findRow(int serverNr, int moduleNr, int lna) const
{
    finishLoading();
    if (slots_.empty())
        return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t s = slotOf(serverNr, moduleNr, lna, mask);; s = (s + 1) & mask) {
        // An empty slot ends the probe sequence, so the key is not in the table.
        if (slots_[s] == kEmptySlot)
            return -1;
        if (sameLine(rows_[slots_[s]], serverNr, moduleNr, lna))
            return int(slots_[s]);
    }
}

void SubscrNamesTbl::insertIntoIndex(int row)
{
    // When another row would push the table past half full, the whole index is rebuilt at a larger
    // size. After clear, slots_ is empty, so the first post rebuilds it with 16 slots.
    if (slots_.size() < (rows_.size()) * 2) {
        buildIndex(rows_, slots_);
        return;
    }
    const RowMeta &r = rows_[size_t(row)];
    const size_t mask = slots_.size() - 1;
    // Only reached for keys that findRow did not find, so the row always goes into the first empty
    // slot on its probe path.
    for (size_t s = slotOf(r.serverNr, r.moduleNr, r.lna, mask);; s = (s + 1) & mask)
        if (slots_[s] == kEmptySlot) {
            slots_[s] = quint32(row);
            return;
        }
}

// --- rows ---------------------------------------------------------------------------------------------

SubscrNamesTbl::Texts SubscrNamesTbl::textsOf(const RowMeta &r) const
{
    // Edited texts are returned as stored; loaded ones are decoded from Windows-1251 on each call.
    if (r.text & kEdited)
        return edited_[r.text & ~kEdited];
    Texts t;
    const SubscriberDirectoryText &text = *loaded_.text();
    for (int f = 0; f < SubscriberDirectoryText::FieldCount; ++f)
        t[size_t(f)] = CodePage::fromCp1251(text.field(r.text, Field(f)));
    return t;
}

SubscrNamesTbl::Row SubscrNamesTbl::rowOf(const RowMeta &r) const
{
    const Texts t = textsOf(r);
    Row row;
    row.ServerNr = r.serverNr;
    row.ModuleNr = r.moduleNr;
    row.Lna = r.lna;
    row.FirstName = t[Field::FirstName];
    row.MiddleName = t[Field::MiddleName];
    row.LastName = t[Field::LastName];
    row.Address = t[Field::Address];
    row.Comment = t[Field::Comment];
    row.AreaNr = t[Field::AreaNr];
    row.Category = t[Field::Category];
    row.IdentNr = r.identNr;
    return row;
}

void SubscrNamesTbl::setTexts(RowMeta &r, const Texts &texts)
{
    // A row that was edited before is overwritten in place; the first edit moves its texts to
    // edited_, and its old texts stay unused in the loaded block.
    if (r.text & kEdited) {
        edited_[r.text & ~kEdited] = texts;
        return;
    }
    r.text = kEdited | quint32(edited_.size());
    edited_.push_back(texts);
}

int SubscrNamesTbl::rowCount() const
{
    finishLoading();
    return int(rows_.size());
}

const SubscrNamesTbl::Row &SubscrNamesTbl::row(int i) const
{
    finishLoading();
    auto it = materialized_.find(i);
    if (it == materialized_.end())
        it = materialized_.emplace(i, rowOf(rows_[size_t(i)])).first;
    return it->second;
}

const SubscrNamesTbl::Row *SubscrNamesTbl::find(int serverNr, int moduleNr, int lna) const
{
    const int r = findRow(serverNr, moduleNr, lna);
    return r < 0 ? nullptr : &row(r);
}

void SubscrNamesTbl::post(const Row &row)
{
    const Texts texts{row.FirstName, row.MiddleName, row.LastName, row.Address, row.Comment, row.AreaNr, row.Category};
    const int r = findRow(row.ServerNr, row.ModuleNr, row.Lna);
    if (r >= 0) {
        RowMeta &m = rows_[size_t(r)];
        // Posting a row equal to the stored one changes nothing and does not mark the table
        // changed.
        if (m.identNr == row.IdentNr && textsOf(m) == texts)
            return;
        m.identNr = row.IdentNr;
        setTexts(m, texts);
        // Drops the cached decoded row, so the next call to row decodes the new texts.
        materialized_.erase(r);
    } else {
        RowMeta m;
        m.serverNr = row.ServerNr;
        m.moduleNr = row.ModuleNr;
        m.lna = row.Lna;
        m.identNr = row.IdentNr;
        setTexts(m, texts);
        rows_.push_back(m);
        insertIntoIndex(int(rows_.size()) - 1);
    }
    changed_ = true;
}

void SubscrNamesTbl::clear()
{
    finishLoading();
    // Clearing an empty table is not a change, so it does not force a save.
    if (!rows_.empty())
        changed_ = true;
    loaded_.setText(new SubscriberDirectoryText);
    rows_.clear();
    slots_.clear();
    edited_.clear();
    materialized_.clear();
}

// --- the file -----------------------------------------------------------------------------------------

QByteArray SubscrNamesTbl::toCsv() const
{
    finishLoading();
    QByteArray out;
    // A size estimate of the loaded texts plus about 48 bytes per row and the header, to avoid
    // regrowing while appending.
    out.reserve(loaded_.text()->size() + qsizetype(rows_.size()) * 48 + 256);
    for (const QString &name : columnNames())
        appendQuoted(out, name.toLatin1());
    out.append("\r\n");
    const SubscriberDirectoryText &text = *loaded_.text();
    for (const RowMeta &r : rows_) {
        appendQuotedNumber(out, r.serverNr);
        appendQuotedNumber(out, r.moduleNr);
        appendQuotedNumber(out, r.lna);
        if (r.text & kEdited) {
            // The order of the texts in edited_ and of the block's fields follows the order of the
            // columns between Lna and IdentNr.
            for (const QString &t : edited_[r.text & ~kEdited])
                appendQuoted(out, CodePage::toCp1251(t));
        } else {
            for (int f = 0; f < SubscriberDirectoryText::FieldCount; ++f)
                appendQuoted(out, text.field(r.text, Field(f)));
        }
        appendQuotedNumber(out, r.identNr);
        out.append("\r\n");
    }
    return out;
}

void SubscrNamesTbl::fromCsv(const QByteArray &bytes)
{
    reset();
    Loaded loaded;
    // Read synchronously from memory, then adopted like a background load.
    loaded.content = SubscrCsvReader::read(bytes);
    buildIndex(loaded.content.rows, loaded.buckets);
    adopt(std::move(loaded));
}

bool SubscrNamesTbl::save()
{
    finishLoading();
    if (problem_ != SubscrCsvReader::Problem::None) {
        // What could not be read is not overwritten with what was.
        if (changed_ && events_)
            events_->AddEvent(1, 3, -1, -1, S(directory::kNotSaved).arg(read_from_));
        // True only if nothing changed, so a caller learns when edits were not saved.
        return !changed_;
    }
    if (!changed_)
        return true;
    QString error;
    // Writes to path_, which can differ from the file the table was read from.
    if (SafeFile::writeWithBackup(path_, toCsv(), &error)) {
        changed_ = false;
        return true;
    }
    if (events_)
        events_->AddEvent(1, 3, -1, -1, S(directory::kSaveFailed).arg(path_, error));
    return false;
}

// --- lookup and store -----------------------------------------------------------------------------------

int SubscrNamesTbl::defaultIdentNumber(int serverNr, int moduleNr, int lna)
{
    if (serverNr < 0 || moduleNr < 0 || lna < 0) {
        bool ok = false;
        // With a negative part the digits are formatted as text; a minus sign in the middle makes
        // the text no valid int, and the result is then 0.
        const int v = QString::asprintf("%d%.2d%.5d", serverNr, moduleNr, lna).toInt(&ok);
        return ok ? v : 0;
    }
    // The digits of the three numbers one after the other (module with at least 2, line with at
    // least 5), read as one number; 0 when it passes the largest int.
    auto digits = [](int v, int atLeast) {
        int n = 1;
        for (; v >= 10; v /= 10)
            ++n;
        return qMax(n, atLeast);
    };
    // With 3, 7 and 42: 3, then 300 + 7 = 307, then 30700000 + 42 = 30700042.
    quint64 value = quint64(serverNr);
    for (const auto &[part, width] : {std::pair{moduleNr, 2}, std::pair{lna, 5}}) {
        for (int d = digits(part, width); d > 0; --d) {
            value *= 10;
            // The check after every digit stops the value before it can pass INT_MAX, so the
            // quint64 never overflows.
            if (value > quint64(INT_MAX))
                return 0;
        }
        value += quint64(part);
        if (value > quint64(INT_MAX))
            return 0;
    }
    return int(value);
}

void SubscrNamesTbl::LookupSubscriberDirectory(TSubscrCollectionItem &record, int serverNr, int moduleNr)
{
    const int lna = record.lineNumber;
    const int defaultIdent = defaultIdentNumber(serverNr, moduleNr, lna);
    const int r = findRow(serverNr, moduleNr, lna);
    if (r < 0) {
        record.setDirectoryRow(nullptr, 0, defaultIdent);
        return;
    }
    const RowMeta &m = rows_[size_t(r)];
    // A stored identification number of 0 means the row has none, and the number built from the
    // keys is used instead.
    const qint32 ident = m.identNr != 0 ? m.identNr : defaultIdent;
    if (!(m.text & kEdited)) {
        // The record refers to its row's texts where they were loaded.
        record.setDirectoryRow(loaded_.text(), m.text, ident);
        return;
    }
    const Texts &t = edited_[m.text & ~kEdited];
    record.setDirectoryRow(nullptr, 0, ident);
    SubscriberDirectoryData &d = record.editDirectory();
    // Edited texts are copied into the record, cut to the lengths of the loaded block's columns;
    // area number and category are not cut.
    d.firstName = t[Field::FirstName].left(SubscriberDirectoryText::kNameLength);
    d.middleName = t[Field::MiddleName].left(SubscriberDirectoryText::kNameLength);
    d.lastName = t[Field::LastName].left(SubscriberDirectoryText::kNameLength);
    d.address = t[Field::Address].left(SubscriberDirectoryText::kAddressLength);
    d.comment = t[Field::Comment].left(SubscriberDirectoryText::kAddressLength);
    d.areaNumber = t[Field::AreaNr];
    d.category = t[Field::Category];
    d.identNumber = ident;
}

bool SubscrNamesTbl::StoreSubscriberDirectory(const ModuleRegistry &registry)
{
    // Only with no subscribers is the load dropped; the cancel then also keeps any later save from
    // writing a partial table.
    if (pending_.valid() && registry.subscriberCount() == 0) {
        // Still loading at the end: nothing was looked up (every lookup waits for the load), so
        // nothing changed; the load is not waited for.
        cancel_->store(true);
        return true;
    }
    finishLoading();
    const SubscriberDirectoryText *loaded = loaded_.text();
    for (const int pos : registry.subscriberListOrder()) {
        const TSubscrCollectionItem &s = registry.subscriber(pos);
        // Subscribers whose module index is not valid are left out of the directory.
        if (!registry.isValidIndex(s.moduleIndex))
            continue;
        const int serverNr = registry.GetModuleServerNr(s.moduleIndex);
        const int moduleNr = registry.GetModuleSubModuleNr(s.moduleIndex);
        // A record without directory data gets the number built from its keys.
        const qint32 ident = s.hasDirectory() ? s.directoryIdentNumber() : defaultIdentNumber(serverNr, moduleNr, s.lineNumber);
        // A record that still shows its row as loaded, with nothing cut from it, stores it unchanged.
        const int r = findRow(serverNr, moduleNr, s.lineNumber);
        // The record still points at the loaded block with its row's offset and identification
        // number, and storesUnchanged confirms nothing was cut, so posting it would change
        // nothing.
        if (r >= 0 && s.directoryText() == loaded && rows_[size_t(r)].text == s.directoryOffset()
            && rows_[size_t(r)].identNr == ident && loaded->storesUnchanged(s.directoryOffset()))
            continue;
        const SubscriberDirectoryData d = s.directory();
        Row row;
        row.ServerNr = serverNr;
        row.ModuleNr = moduleNr;
        row.Lna = s.lineNumber;
        row.FirstName = d.firstName;
        row.MiddleName = d.middleName;
        row.LastName = d.lastName;
        row.Address = d.address;
        row.Comment = d.comment;
        // The record holds these texts at any length; the table's columns hold kAreaLength.
        row.AreaNr = d.areaNumber.left(kAreaLength);
        row.Category = d.category.left(kAreaLength);
        row.IdentNr = ident;
        // post itself skips rows equal to the stored ones, so only real differences mark the table
        // changed.
        post(row);
    }
    // Save writes only if something changed, and not at all if the file was not read completely.
    return save();
}
