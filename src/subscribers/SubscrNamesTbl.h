#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class EventLog;
class ModuleRegistry;
struct TSubscrCollectionItem;

// The subscriber directory: who uses each subscriber line (names, address, comment, area number,
// category, ident number), one row per line, identified by server number, module number and line
// number. Loaded from DATA/subscr.csv when the station starts, looked up whenever a subscriber
// record is created, and written back from the records when the station ends, the previous file
// kept as subscr.csv.bak. Owned by the station (the data module); only the load and the store
// touch it, the views edit the records.
class SubscrNamesTbl {
public:
    struct Row {
        int ServerNr = 0;
        int ModuleNr = 0;
        int Lna = 0;
        QString FirstName;
        QString MiddleName;
        QString LastName;
        QString Address;
        QString Comment;
        QString AreaNr;
        QString Category;
        int IdentNr = 0;   // 0: none, the default ident number stands for it
    };

    // The columns of the file, in their order.
    static const QStringList &columnNames();

    explicit SubscrNamesTbl(EventLog *events = nullptr) : events_(events) {}

    // Binds the table to its file and loads it (from readFrom when given, the same file under
    // another spelling of its directory); a missing file gives an empty table.
    void open(const QString &path, const QString &readFrom = {});
    // Writes the table to its file: the old file becomes the .bak copy, then the new content
    // replaces it; neither is ever left half-written. False (and an event) on failure.
    bool save();
    const QString &path() const { return path_; }

    // The file's text (Windows-1251, CR LF): the header line, then one line per row, every value in
    // double quotation marks and followed by a semicolon.
    QByteArray toCsv() const;
    // Reads rows from such a text; columns are found by their header names (any order, letter case
    // ignored), missing columns stay empty, numbers that do not convert give 0.
    void fromCsv(const QByteArray &bytes);

    int rowCount() const { return int(rows_.size()); }
    const Row &row(int i) const { return rows_[size_t(i)]; }
    // The row of this line, or nullptr.
    const Row *find(int serverNr, int moduleNr, int lna) const;
    // Edits the row of the line, or appends one when there is none.
    void post(const Row &row);
    void clear();

    // "%d%.2d%.5d" of server, module and line, read back as a number (server 1, module 2, line 35
    // give 10200035); 0 when it does not fit.
    static int defaultIdentNumber(int serverNr, int moduleNr, int lna);

    // Directory lookup for a new subscriber record: its names, address, comment, area number,
    // category and ident number (the row's, or the default one when the row has none or 0); with no
    // row, empty texts and the default ident number. Names are cut to 16 characters, address and
    // comment to 50.
    void LookupSubscriberDirectory(TSubscrCollectionItem &record, int serverNr, int moduleNr) const;

    // Directory store: every subscriber record of the registry, in list order, edits or appends its
    // row (the record's ident number, also the default one); rows of lines without a record stay.
    // Then the table is saved. False when the file could not be written.
    bool StoreSubscriberDirectory(const ModuleRegistry &registry);

private:
    static quint64 key(int serverNr, int moduleNr, int lna);

    EventLog *events_ = nullptr;
    QString path_;
    std::vector<Row> rows_;            // file order
    QHash<quint64, int> index_;        // (server, module, line) -> row; the first row of a key wins
};
