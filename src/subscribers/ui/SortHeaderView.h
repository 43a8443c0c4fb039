#pragma once

#include <QHeaderView>
#include <QList>

// The header of the subscriber grid: the style's sort indicator on every section the sort key
// names (sorting by module or by line marks both columns, as both sort the same way).
class SortHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit SortHeaderView(QWidget *parent = nullptr);

    void setArrowSections(const QList<int> &sections);
    const QList<int> &arrowSections() const { return arrows_; }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;

private:
    QList<int> arrows_;
};
