/*
 * Narrows and sorts the results model for the results grid. Each setter stores one criterion and
 * runs the filter again, and filterAcceptsRow keeps a row only when it passes all three.
 */
#include "DiagResultsFilter.h"

#include "DiagResultsModel.h"
#include "equipment/DiagCodec.h"

#include <QDateTime>

DiagResultsFilter::DiagResultsFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Sorting by SortRole makes times and numbers compare as values rather than as display text.
    setSortRole(DiagResultsModel::SortRole);
}

void DiagResultsFilter::setModule(const QString &module)
{
    module_ = module;
    invalidateFilter();
}

void DiagResultsFilter::setDay(const QDate &day)
{
    day_ = day;
    invalidateFilter();
}

void DiagResultsFilter::setOutcome(Outcome outcome)
{
    outcome_ = outcome;
    invalidateFilter();
}

bool DiagResultsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *m = sourceModel();
    if (!module_.isEmpty() && m->index(sourceRow, DiagResultsModel::ColModule, sourceParent).data().toString() != module_)
        return false;
    if (day_.isValid()
        && m->index(sourceRow, DiagResultsModel::ColExecTime, sourceParent).data(DiagResultsModel::SortRole).toDateTime().date() != day_)
        return false;
    const int outcome = m->index(sourceRow, 0, sourceParent).data(DiagResultsModel::OutcomeRole).toInt();
    if (outcome_ == Outcome::Ok && outcome != int(DiagCodec::Outcome::Ok))
        return false;
    // Error keeps every row whose outcome is not Ok, so diagnoses where nothing came also pass.
    if (outcome_ == Outcome::Error && outcome == int(DiagCodec::Outcome::Ok))
        return false;
    return true;
}
