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
    // Shows a chosen file; names of one character or less change nothing.
    void openFile(const QString &path);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void btnOpen_Click();
    void loadText(const QString &path);

    const OperatorLog &log_;
    QString menu_caption_;
    QPlainTextEdit *viewer_;
    QWidget *bottom_panel_;
    QToolButton *btnOpen_;
    QToolButton *btnClose_;
};
