#pragma once

#include "SubscrCsvReader.h"
#include "app/TSubscrCollectionItem.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <unordered_map>
#include <vector>

class EventLog;
class ModuleRegistry;

// The subscriber directory: who uses each subscriber line (names, address, comment, area number,
// category, ident number), one row per line, identified by server number, module number and line
// number. Loaded from DATA/subscr.csv when the station starts, looked up whenever a subscriber
// record is created, and written back from the records when the station ends, the previous file
// kept as subscr.csv.bak. Owned by the station (the data module); only the load and the store
// touch it, the views edit the records.
//
// A directory of several hundred thousand rows is held compactly: the texts as they were loaded in
// one shared block of Windows-1251 bytes (the records looked up in it refer to their row there),
// per row only its numbers and where its texts are. The station has it loaded on a thread of its
// own while the window comes up; every call waits for that load to end. The file is written back
// only when a row changed, and never when it could not be read whole: that is reported as an event
// naming the file when the load ends, and the file stays as it is.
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
        bool operator==(const Row &) const = default;
    };

    // The columns of the file, in their order.
    static const QStringList &columnNames();

    explicit SubscrNamesTbl(EventLog *events = nullptr);
    ~SubscrNamesTbl();
    SubscrNamesTbl(const SubscrNamesTbl &) = delete;
    SubscrNamesTbl &operator=(const SubscrNamesTbl &) = delete;

    // Binds the table to its file and loads it (from readFrom when given, the same file under
    // another spelling of its directory); a missing file gives an empty table, which is written
    // when the table is saved. Temporary files that an interrupted save left beside it are removed.
    void open(const QString &path, const QString &readFrom = {});
    // The same, the file opened now and read on a thread of its own; loaded (when set) is called on
    // that thread once the rows are read. finishLoading() or any other call takes the rows over.
    void openInBackground(const QString &path, const QString &readFrom, std::function<void()> loaded);
    // Waits for a load in progress and takes its rows over; reports a file not read whole.
    void finishLoading() const;

    // Writes the table to its file when a row changed since it was read (or when there was no file):
    // the old file becomes the .bak copy, then the new content replaces it; neither is ever left
    // half-written. A file that could not be read whole is never written. False (and an event) when
    // the table could not be written.
    bool save();
    const QString &path() const { return path_; }
    // The file was read whole (or there was none); what kept it from that otherwise.
    bool readCompletely() const;
    QString readProblem() const;
    // A row was posted with other values, or added, since the file was read.
    bool changed() const;

    // The file's text (Windows-1251, CR LF): the header line, then one line per row, every value in
    // double quotation marks and followed by a semicolon.
    QByteArray toCsv() const;
    // Reads rows from such a text (or a spreadsheet's form of it); columns are found by their header
    // names (any order, letter case ignored), missing columns stay empty, numbers that do not convert
    // give 0.
    void fromCsv(const QByteArray &bytes);

    int rowCount() const;
    // A row's values; the reference, like the pointer of find(), holds until the table changes.
    const Row &row(int i) const;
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
    void LookupSubscriberDirectory(TSubscrCollectionItem &record, int serverNr, int moduleNr);

    // Directory store: every subscriber record of the registry, in the order of the global list,
    // edits or appends its row (the record's ident number, also the default one); rows of lines
    // without a record stay. Then the table is saved. False when the file was not written although
    // a row changed.
    bool StoreSubscriberDirectory(const ModuleRegistry &registry);

private:
    using RowMeta = SubscrCsvReader::Row;   // text: offset in the loaded block, or kEdited | index
    static constexpr quint32 kEdited = 0x80000000u;
    static constexpr quint32 kEmptySlot = 0xFFFFFFFFu;
    using Texts = std::array<QString, SubscriberDirectoryText::FieldCount>;
    struct Loaded {
        SubscrCsvReader::Result content;
        std::vector<quint32> buckets;
    };

    static Loaded load(const std::shared_ptr<QIODevice> &file, const std::atomic<bool> *cancel);
    static void buildIndex(const std::vector<RowMeta> &rows, std::vector<quint32> &buckets);
    static size_t slotOf(int serverNr, int moduleNr, int lna, size_t mask);
    static bool sameLine(const RowMeta &r, int serverNr, int moduleNr, int lna)
    {
        return r.serverNr == serverNr && r.moduleNr == moduleNr && r.lna == lna;
    }
    void reset();
    void adopt(Loaded loaded) const;
    void reportProblem() const;
    void removeStrayTemporaries(const QString &file) const;
    int findRow(int serverNr, int moduleNr, int lna) const;
    void insertIntoIndex(int row);
    Texts textsOf(const RowMeta &r) const;
    Row rowOf(const RowMeta &r) const;
    void setTexts(RowMeta &r, const Texts &texts);

    EventLog *events_ = nullptr;
    QString path_;
    QString read_from_;
    // The rows and their index, filled by the load (hence mutable: a const call may take them over).
    mutable std::future<Loaded> pending_;
    std::shared_ptr<std::atomic<bool>> cancel_;      // ends a load no longer wanted
    mutable SubscriberDirectoryRef loaded_;          // the texts as read from the file
    mutable std::vector<RowMeta> rows_;              // file order, then appended rows
    mutable std::vector<quint32> slots_;             // open addressing: row number, kEmptySlot free
    mutable std::vector<Texts> edited_;              // texts of rows posted since the load
    mutable SubscrCsvReader::Problem problem_ = SubscrCsvReader::Problem::None;
    mutable QString problem_text_;
    mutable bool changed_ = false;
    mutable std::unordered_map<int, Row> materialized_;   // rows handed out by row() and find()
};
