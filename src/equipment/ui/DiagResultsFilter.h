#pragma once

#include <QDate>
#include <QSortFilterProxyModel>

// The results grid as the operator narrows it: by module, by the day of the diagnosis and by
// outcome, sorted by any column (times and numbers as values).
class DiagResultsFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum class Outcome { All, Ok, Error };

    explicit DiagResultsFilter(QObject *parent = nullptr);

    // Empty: every module.
    void setModule(const QString &module);
    // Invalid: every day.
    void setDay(const QDate &day);
    void setOutcome(Outcome outcome);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString module_;
    QDate day_;
    Outcome outcome_ = Outcome::All;
};
