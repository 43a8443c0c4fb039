#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class KitTracing;
class QPushButton;
class QTableWidget;
class QToolButton;

// The trace log window "TraceLogForm": the history of one watched kit of kit tracing. The selector
// at the left has a button per trace line; the record grid shows the chosen line's records (time,
// text). "Load" and "From File" show a saved grid (".rep"), "Save" writes the grid as one, "Export
// to HTML" writes it as a page. Opened modally by the "log" button of a watched row, after the row's
// number was set; kept for the run, so that the shown line, the loaded file's name and the caption
// of "From File" stay between openings. The trace lines are kit tracing's: never changed here.
class TTraceLogForm : public QDialog {
    Q_OBJECT
public:
    explicit TTraceLogForm(const KitTracing &tracing, QWidget *parent = nullptr);

    void setShownLine(int line) { shown_line_ = line; }
    int shownLine() const { return shown_line_; }
    QTableWidget *selector() const { return AButtonSG_; }
    QTableWidget *records() const { return AdvStringGrid1_; }
    QPushButton *fromFileButton() const { return btnFromFile_; }
    // Every cell of the record grid, the header row first.
    QList<QStringList> gridCells() const;

    // How the file dialogs ask (tests answer them); an empty name cancels.
    std::function<QString()> askLoadName;
    std::function<QString()> askSaveName;
    std::function<QString()> askHtmlName;
    // How a failure is told.
    std::function<void(const QString &)> showError;

public Q_SLOTS:
    // Line k (1-based) in the record grid.
    void selectLine(int k);
    void btnLoadClick();
    void btnFromFileClick();
    void btnSaveClick();
    void btnExportClick();
    // The grid from a saved file; false (the grid unchanged, the reason told) when it is none.
    bool loadFile(const QString &path);
    bool saveFile(const QString &path);
    bool exportFile(const QString &path);

protected:
    void showEvent(QShowEvent *e) override;
    void done(int result) override;

private:
    void setRecordRows(const QStringList &header, const QList<QStringList> &rows);
    void markSelector(int selected);

    const KitTracing &tracing_;
    bool showing_file_ = false;   // the grid holds a loaded file, not a live line
    int shown_line_ = 1;
    QString load_name_;
    QToolButton *btnLoad_;
    QToolButton *btnSave_;
    QToolButton *btnExport_;
    QTableWidget *AButtonSG_;
    QPushButton *btnFromFile_;
    QTableWidget *AdvStringGrid1_;
};
