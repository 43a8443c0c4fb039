#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

class QToolButton;

// The rack selector `advcg`: a column per rack with the rack's name written upwards and a small
// button below it that selects the rack; the current rack's column is marked.
class RackColumns : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 22;
    static constexpr int kNameHeight = 70;
    static constexpr int kButtonHeight = 20;

    explicit RackColumns(QWidget *parent = nullptr);

    void setRacks(const QStringList &names, int current);
    int count() const { return int(names_.size()); }
    QToolButton *button(int rack) const { return buttons_[size_t(rack)]; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void rackClicked(int rack);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QStringList names_;
    int current_ = 0;
    std::vector<QToolButton *> buttons_;
};
