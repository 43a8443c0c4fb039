#include "SubscrCsvReader.h"

#include "SubscrNamesTbl.h"
#include "platform/CodePage.h"
#include "platform/CsvText.h"

#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>

namespace {

enum Column { ServerNr, ModuleNr, Lna, FirstName, MiddleName, LastName, Address, Comment, AreaNr, Category, IdentNr, ColumnCount };
constexpr Column kTextColumns[SubscriberDirectoryText::FieldCount] = {FirstName, MiddleName, LastName, Address,
                                                                      Comment,   AreaNr,     Category};
constexpr char kBom[] = "\xEF\xBB\xBF";

// Follows whether the bytes seen so far are well-formed UTF-8 and hold a character beyond ASCII:
// a file without byte-order mark that passes is a spreadsheet's UTF-8, since Cyrillic text in
// Windows-1251 is practically never well-formed UTF-8.
class Utf8Check {
public:
    void feed(QByteArrayView bytes)
    {
        for (const char ch : bytes) {
            if (!valid_)
                return;
            const quint8 b = quint8(ch);
            if (pending_ > 0) {
                if ((b & 0xC0) != 0x80) {
                    valid_ = false;
                    return;
                }
                --pending_;
                continue;
            }
            if (b < 0x80)
                continue;
            multibyte_ = true;
            if (b >= 0xC2 && b <= 0xDF)
                pending_ = 1;
            else if (b >= 0xE0 && b <= 0xEF)
                pending_ = 2;
            else if (b >= 0xF0 && b <= 0xF4)
                pending_ = 3;
            else
                valid_ = false;
        }
    }
    bool isUtf8() const { return valid_ && multibyte_ && pending_ == 0; }

private:
    bool valid_ = true;
    bool multibyte_ = false;
    int pending_ = 0;
};

// The delimiter of a file: the one with which its first line names more of the directory's columns
// (";" when neither does better).
char delimiterOf(QByteArrayView firstPiece)
{
    // The first line, up to a line end outside quotation marks.
    bool quoted = false;
    qsizetype end = 0;
    for (; end < firstPiece.size(); ++end) {
        const char c = firstPiece[end];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n'))
            break;
    }
    const QString line = QString::fromLatin1(firstPiece.first(end));
    auto named = [&](QChar delimiter) {
        int n = 0;
        const QList<QStringList> records = CsvText::parse(line, delimiter);
        if (!records.isEmpty())
            for (const QString &name : records.first())
                n += SubscrNamesTbl::columnNames().contains(name.trimmed(), Qt::CaseInsensitive);
        return n;
    };
    return named(u',') > named(u';') ? ',' : ';';
}

class Parser {
public:
    Parser(SubscrCsvReader::Result &out, bool utf8, char delimiter) : out_(out), utf8_(utf8), delimiter_(delimiter)
    {
        out_.utf8 = utf8;
        out_.delimiter = delimiter;
        fields_.resize(ColumnCount + 1);
        at_.fill(-1);
    }

    void feed(QByteArrayView piece)
    {
        const char *p = piece.data();
        const char *const end = p + piece.size();
        while (p < end && !stopped_) {
            switch (state_) {
            case State::Quoted: {
                const char *q = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
                const char *stop = q ? q : end;
                line_ += std::count(p, stop, '\n');
                value().append(p, stop - p);
                p = q ? q + 1 : end;
                if (q)
                    state_ = State::QuoteInQuoted;
                break;
            }
            case State::QuoteInQuoted:
                // A doubled mark stands for one; anything else ends the quoted text.
                if (*p == '"') {
                    value().append('"');
                    ++p;
                    state_ = State::Quoted;
                } else {
                    state_ = State::Unquoted;
                }
                break;
            case State::Unquoted: {
                const char c = *p;
                if (c == '"') {
                    state_ = State::Quoted;
                    started_ = true;
                    ++p;
                } else if (c == delimiter_) {
                    endValue();
                    ++p;
                } else if (c == '\r' || c == '\n') {
                    endLine();
                    if (c == '\n')
                        ++line_;
                    record_line_ = line_;
                    ++p;
                } else {
                    const char *q = p;
                    while (q < end && *q != '"' && *q != delimiter_ && *q != '\r' && *q != '\n')
                        ++q;
                    value().append(p, q - p);
                    started_ = true;
                    p = q;
                }
                break;
            }
            }
        }
    }

    void finish()
    {
        if (state_ == State::Quoted)
            problem(SubscrCsvReader::Problem::OpenQuote, record_line_);
        state_ = State::Unquoted;
        endLine();
    }

private:
    enum class State { Unquoted, Quoted, QuoteInQuoted };

    QByteArray &value() { return fields_[size_t(n_)]; }

    void endValue()
    {
        ++n_;
        if (size_t(n_) >= fields_.size())
            fields_.emplace_back();
        value().resize(0);   // keeps its room for the next value
        started_ = false;
    }

    void endLine()
    {
        if (started_)
            endValue();
        if (n_ > 0 && !stopped_) {
            if (header_count_ < 0)
                header();
            else
                row();
        }
        n_ = 0;
        value().resize(0);
        started_ = false;
    }

    void problem(SubscrCsvReader::Problem p, qint64 line, const QString &detail = {})
    {
        if (out_.problem != SubscrCsvReader::Problem::None)
            return;
        out_.problem = p;
        out_.problemLine = line;
        out_.detail = detail;
    }

    QString text(const QByteArray &bytes) const { return utf8_ ? QString::fromUtf8(bytes) : CodePage::fromCp1251(bytes); }

    void header()
    {
        header_count_ = n_;
        const QStringList &names = SubscrNamesTbl::columnNames();
        QStringList unknown;
        for (int h = 0; h < n_; ++h) {
            const QString name = text(fields_[size_t(h)]).trimmed();
            if (name.isEmpty())
                continue;
            int c = 0;
            while (c < ColumnCount && names[c].compare(name, Qt::CaseInsensitive) != 0)
                ++c;
            if (c < ColumnCount && at_[size_t(c)] < 0)
                at_[size_t(c)] = h;
            else   // a column the directory does not have, or one named twice
                unknown << name;
        }
        if (at_[ServerNr] < 0 || at_[ModuleNr] < 0 || at_[Lna] < 0) {
            problem(SubscrCsvReader::Problem::NoKeyColumns, record_line_);
            stopped_ = true;
            return;
        }
        if (!unknown.isEmpty())
            problem(SubscrCsvReader::Problem::UnknownColumn, record_line_, unknown.first());
        // Values under a column without a name have nowhere to go.
        for (int h = 0; h < n_; ++h)
            named_.push_back(std::find(at_.begin(), at_.end(), h) != at_.end());
    }

    qint32 number(Column c, bool required)
    {
        const int h = at_[size_t(c)];
        if (h < 0 || h >= n_)
            return 0;
        const QByteArrayView v = QByteArrayView(fields_[size_t(h)]).trimmed();
        if (v.isEmpty() && !required)
            return 0;
        const std::optional<qint32> n = decimal(v);
        if (!n)
            problem(SubscrCsvReader::Problem::NotANumber, record_line_, SubscrNamesTbl::columnNames()[c]);
        return n.value_or(0);
    }

    // A decimal integer with an optional sign, as a 32-bit number.
    static std::optional<qint32> decimal(QByteArrayView v)
    {
        qsizetype i = 0;
        const bool negative = !v.isEmpty() && v[0] == '-';
        if (!v.isEmpty() && (v[0] == '-' || v[0] == '+'))
            ++i;
        if (i == v.size())
            return std::nullopt;
        qint64 n = 0;
        for (; i < v.size(); ++i) {
            if (v[i] < '0' || v[i] > '9')
                return std::nullopt;
            n = n * 10 + (v[i] - '0');
            if (n > qint64(INT_MAX) + 1)
                return std::nullopt;
        }
        if (negative)
            n = -n;
        if (n > INT_MAX || n < INT_MIN)
            return std::nullopt;
        return qint32(n);
    }

    void row()
    {
        if (n_ < header_count_)
            problem(SubscrCsvReader::Problem::ShortRow, record_line_);
        for (int h = 0; h < n_; ++h)
            if ((h >= header_count_ || !named_[size_t(h)]) && !fields_[size_t(h)].isEmpty())
                problem(SubscrCsvReader::Problem::ExtraValues, record_line_);
        SubscrCsvReader::Row r;
        r.serverNr = number(ServerNr, true);
        r.moduleNr = number(ModuleNr, true);
        r.lna = number(Lna, true);
        r.identNr = number(IdentNr, false);
        QByteArrayView texts[SubscriberDirectoryText::FieldCount];
        for (int f = 0; f < SubscriberDirectoryText::FieldCount; ++f) {
            const int h = at_[size_t(kTextColumns[f])];
            if (h >= 0 && h < n_)
                texts[f] = utf8_ ? QByteArrayView(converted_[size_t(f)] = toCp1251(fields_[size_t(h)]))
                                 : QByteArrayView(fields_[size_t(h)]);
        }
        r.text = out_.text->appendRow(texts);
        out_.rows.push_back(r);
    }

    QByteArray toCp1251(const QByteArray &utf8)
    {
        if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return quint8(c) < 0x80; }))
            return utf8;
        utf8_decoder_.resetState();
        const QString s = utf8_decoder_.decode(utf8);
        if (utf8_decoder_.hasError())
            problem(SubscrCsvReader::Problem::NotUtf8, record_line_);
        bool exact = true;
        const QByteArray out = CodePage::toCp1251(s, &exact);
        if (!exact)
            problem(SubscrCsvReader::Problem::NotCp1251, record_line_);
        return out;
    }

    SubscrCsvReader::Result &out_;
    const bool utf8_;
    const char delimiter_;
    State state_ = State::Unquoted;
    bool started_ = false;    // the current value has a character or a quotation mark
    bool stopped_ = false;    // nothing more is taken (the columns are unknown)
    std::vector<QByteArray> fields_;
    int n_ = 0;               // values of the current line so far
    qint64 line_ = 1;
    qint64 record_line_ = 1;
    int header_count_ = -1;
    std::array<int, ColumnCount> at_;   // the value of each column in a line; -1 none
    std::vector<bool> named_;           // per value of a line: under a column of the directory
    std::array<QByteArray, SubscriberDirectoryText::FieldCount> converted_;
    QStringDecoder utf8_decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// Pieces of a file, of bytes already in memory or of a device.
struct Source {
    QIODevice *device = nullptr;
    QByteArrayView bytes;
    qsizetype at = 0;
    QByteArray buffer;
    QString error;   // why the device could not be read to its end
    const std::atomic<bool> *cancel = nullptr;

    // The next piece; empty at the end or on a read error (error then says why).
    QByteArrayView next()
    {
        if (!device) {
            const QByteArrayView piece = bytes.sliced(at, qMin(SubscrCsvReader::kPieceSize, bytes.size() - at));
            at += piece.size();
            return piece;
        }
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            error = QStringLiteral("cancelled");
            return {};
        }
        buffer.resize(SubscrCsvReader::kPieceSize);
        const qint64 n = device->read(buffer.data(), buffer.size());
        if (n < 0) {
            error = device->errorString();
            return {};
        }
        return QByteArrayView(buffer.constData(), n);
    }
};

// Reads the pieces of a source. looksUtf8: a file without byte-order mark whose bytes are all
// well-formed UTF-8 (to be read once more as such).
SubscrCsvReader::Result readFrom(Source &source, qint64 sizeHint, bool assumeUtf8, bool *looksUtf8)
{
    SubscrCsvReader::Result result;
    // The texts of a row take fewer bytes than the row in the file (no quotation marks, delimiters
    // or numbers): a block the size of the file holds them without growing; rows take 40 bytes and
    // more in the file.
    if (sizeHint > 0) {
        result.text->reserve(sizeHint);
        result.rows.reserve(size_t(sizeHint / 40));
    }
    QByteArrayView piece = source.next();
    const bool bom = piece.startsWith(QByteArrayView(kBom, 3));
    if (bom)
        piece = piece.sliced(3);
    const bool utf8 = bom || assumeUtf8;
    Parser parser(result, utf8, delimiterOf(piece));
    Utf8Check check;
    while (!piece.isEmpty()) {
        if (!utf8)
            check.feed(piece);
        parser.feed(piece);
        piece = source.next();
    }
    if (!source.error.isEmpty()) {
        result.problem = SubscrCsvReader::Problem::Unreadable;
        result.problemLine = 0;
        result.detail = source.error;
        return result;
    }
    parser.finish();
    *looksUtf8 = !utf8 && check.isUtf8();
    return result;
}

} // namespace

SubscrCsvReader::Result SubscrCsvReader::read(QIODevice &device, const std::atomic<bool> *cancel)
{
    const qint64 start = device.pos();
    Source source{&device, {}, 0, {}, {}, cancel};
    bool looksUtf8 = false;
    const qint64 size = device.isSequential() ? 0 : device.size() - start;
    Result result = readFrom(source, size, false, &looksUtf8);
    if (looksUtf8 && !device.isSequential() && device.seek(start)) {
        Source again{&device, {}, 0, {}, {}, cancel};
        return readFrom(again, size, true, &looksUtf8);
    }
    return result;
}

SubscrCsvReader::Result SubscrCsvReader::read(QByteArrayView bytes)
{
    Source source{nullptr, bytes, 0, {}, {}, nullptr};
    bool looksUtf8 = false;
    Result result = readFrom(source, bytes.size(), false, &looksUtf8);
    if (looksUtf8) {
        Source again{nullptr, bytes, 0, {}, {}, nullptr};
        return readFrom(again, bytes.size(), true, &looksUtf8);
    }
    return result;
}
