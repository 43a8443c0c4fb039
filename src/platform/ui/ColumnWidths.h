#pragma once

#include <QObject>
#include <QString>

class QHeaderView;
class QTimer;

// The column widths of a grid kept in a section of an ini file of the station (keys Col0, Col1,
// ...): read when the grid is set up, written a moment after the operator last resized a column
// and when the grid goes. Widths that make no sense in the file are left at the grid's own; until
// the operator sets one, the grid may fit its columns to what they hold.
class ColumnWidths : public QObject {
    Q_OBJECT
public:
    ColumnWidths(QHeaderView *header, const QString &iniPath, const QString &section);
    ~ColumnWidths() override;

    // Writes the widths now if a resize is waiting to be written.
    void flush();
    // Fits the columns to their contents, as long as the operator has set no width (in the file or
    // in this run); such a fit is not written.
    void fitToContents();

private:
    void load();
    void save();

    QHeaderView *header_;
    QString path_;
    QString section_;
    QTimer *pending_;
    bool loading_ = false;
    bool operator_set_ = false;
};
