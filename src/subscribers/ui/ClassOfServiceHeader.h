#pragma once

#include <QHeaderView>

// The column header of the class-of-service grid: headers of two lines, and the corner above the
// service captions drawn as two paragraphs, "Класс обслуживания" in bold to the right and
// "Услуги" below it to the left (the model's CornerRole).
class ClassOfServiceHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ClassOfServiceHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
