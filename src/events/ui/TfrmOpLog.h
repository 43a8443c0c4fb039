#pragma once

#include <QDialog>

class OperatorLog;
class QPlainTextEdit;
class QToolButton;
class QWidget;

// The operator-log window: shows the current operator-log file (or one chosen with the open
// button) read-only, in a fixed-pitch font with line numbers.
class TfrmOpLog : public QDialog {
    Q_OBJECT
public:
    TfrmOpLog(const OperatorLog &log, const QString &menuCaption, QWidget *parent = nullptr);

    QPlainTextEdit *viewer() const { return viewer_; }
    void setMenuCaption(const QString &caption) { menu_caption_ = caption; }
    // Shows a chosen file; names of one character or less change nothing, and a file that cannot
    // be read is reported in an error box, leaving the window as it was.
    void openFile(const QString &path);
    // The current operator log got a line: shown at once when the window shows that file.
    void currentLogWritten();

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void btnOpen_Click();
    // The file's text in the viewer; an error box (and false) when it cannot be read.
    bool loadText(const QString &path);

    const OperatorLog &log_;
    QString menu_caption_;
    QPlainTextEdit *viewer_;
    QWidget *bottom_panel_;
    QToolButton *btnOpen_;
    QToolButton *btnClose_;
};
