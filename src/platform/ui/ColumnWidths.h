#pragma once

#include <QObject>
#include <QString>

class QHeaderView;
class QTimer;

// The column widths of a grid kept in a section of an ini file of the station (keys Col0, Col1,
// ...): read when the grid is set up, written a moment after the operator last resized a column
// and when the grid goes. Widths that make no sense in the file are left at the grid's own.
class ColumnWidths : public QObject {
    Q_OBJECT
public:
    ColumnWidths(QHeaderView *header, const QString &iniPath, const QString &section);
    ~ColumnWidths() override;

    // Writes the widths now if a resize is waiting to be written.
    void flush();

private:
    void load();
    void save();

    QHeaderView *header_;
    QString path_;
    QString section_;
    QTimer *pending_;
    bool loading_ = false;
};
