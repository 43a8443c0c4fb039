#pragma once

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
};

// The re-crossings of the number-change dialog. They wait here, pending, until their module's
// changes are written; only then do they belong in the re-crossing journal. Owned by the station
// for the whole run; pending records are not saved.
//
// TODO: the journal itself (DATA/Cross.dat), WriteCross that commits a module's pending records
// when its write ends, and the discard of a module's pending records when its changes are
// cancelled, come with the write commands.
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

    const std::vector<CrossRecord> &pending() const { return pending_; }

Q_SIGNALS:
    void pendingChanged();

private:
    std::vector<CrossRecord> pending_;
};
