#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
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

    // The journal file. A missing file gives an empty journal.
    enum class LoadResult { Loaded, Missing, Unreadable };
    LoadResult load(const QString &path, QString *error = nullptr);
    // Writes the journal atomically, the previous file kept as path + ".bak".
    bool save(const QString &path, QString *error = nullptr) const;
    static QByteArray fileBytes(const std::vector<CrossRecord> &rows);
    static std::vector<CrossRecord> parseFile(const QByteArray &bytes);

Q_SIGNALS:
    // The journal's rows changed (the journal window shows them anew).
    void journalChanged();

private:
    std::vector<CrossRecord> pending_;
    std::vector<CrossRecord> journal_;
};
