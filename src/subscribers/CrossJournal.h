#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

struct TModulesCollectionItem;
struct TSubscrCollectionItem;

// One exchange of directory numbers between two lines of a module (a re-crossing): SNN1 is the new
// number of line LNA1, SNN2 the new number of line LNA2.
struct CrossRecord {
    QString moduleName;     // at most 32 characters
    QDateTime date;
    QString comment;        // at most 255 characters
    quint16 LNA1 = 0;
    QString SNN1;           // at most 7 characters
    quint16 LNA2 = 0;
    QString SNN2;

    bool operator==(const CrossRecord &) const = default;
};

// The re-crossing journal. The re-crossings of the number-change dialog wait here, pending, until
// their module's changes are written; then they are committed to the journal, where a re-crossing
// that undoes an earlier one removes it instead. The journal lives in DATA/Cross.dat, loaded at
// start and saved at the end of the run with the previous file kept as Cross.dat.bak; pending
// records are not saved. Owned by the station for the whole run.
class CrossJournal : public QObject {
    Q_OBJECT
public:
    static constexpr int kModuleNameLength = 32;
    static constexpr int kCommentLength = 255;

    explicit CrossJournal(QObject *parent = nullptr) : QObject(parent) {}

    // Appends a pending record: the module's name, the time of the change, the comment, and the
    // two lines with their new numbers (prefix text and tens and units as "%.2d"). line1 is the
    // other line of the exchange, line2 the line that was edited.
    void AddCross(const TModulesCollectionItem &module, const QDateTime &when, const QString &comment,
                  const TSubscrCollectionItem &line1, const TSubscrCollectionItem &line2);
    void addPending(const CrossRecord &record);

    // Commits the pending records of the module of this name, in their order: a record that undoes
    // a journal row of the same module (the same two lines with the numbers the other way round,
    // the lines named in either order) deletes that row and is not added; any other is appended.
    // Pending records of other modules stay.
    void WriteCross(const QString &moduleName);
    // Drops the pending records of the module (its changes were discarded).
    void discardPending(const QString &moduleName);

    const std::vector<CrossRecord> &pending() const { return pending_; }
    const std::vector<CrossRecord> &journal() const { return journal_; }
    void setJournal(std::vector<CrossRecord> rows);
    // Deletes the journal rows whose module name and both numbers are empty; the number deleted.
    int dropEmptyRows();

    // The journal file. A missing file gives an empty journal. NotRead: the file could not be read
    // completely (a header without the journal's columns, a row that is no re-crossing); the
    // journal starts empty, *error says why, and save() never overwrites that file.
    enum class LoadResult { Loaded, Missing, Unreadable, NotRead };
    LoadResult load(const QString &path, QString *error = nullptr);
    // Writes the journal atomically, the previous file kept as path + ".bak". After a load that
    // could not read the file, nothing is written unless this run committed re-crossings; then the
    // unread file is first kept aside under its name and the time (*keptAs), so that the backup
    // keeps the last good file.
    bool save(const QString &path, QString *error = nullptr, QString *keptAs = nullptr) const;
    static QByteArray fileBytes(const std::vector<CrossRecord> &rows);
    // The rows of a file written by fileBytes, also after a spreadsheet saved it again (UTF-8 with
    // a byte-order mark, a semicolon instead of the comma). Nothing, with *problem, when the file is
    // not such a journal or a row is no re-crossing.
    static std::optional<std::vector<CrossRecord>> parseFile(const QByteArray &bytes, QString *problem = nullptr);

Q_SIGNALS:
    // The journal's rows changed (the journal window shows them anew).
    void journalChanged();

private:
    std::vector<CrossRecord> pending_;
    std::vector<CrossRecord> journal_;
    bool file_not_read_ = false;   // the file at load could not be read completely
    bool changed_ = false;         // the journal changed since it was loaded
};
