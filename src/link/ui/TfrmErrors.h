#pragma once

#include <QDialog>

class ErrorList;
class QPlainTextEdit;
class QPushButton;

// The error list window "Ошибки": the alarm lines of the run in red, read-only. Shown modally by the
// menu command; lives for the whole run.
class TfrmErrors : public QDialog {
    Q_OBJECT
public:
    explicit TfrmErrors(ErrorList &errors, QWidget *parent = nullptr);

    QPlainTextEdit *memErrors() const { return memErrors_; }

public Q_SLOTS:
    void addLine(const QString &line);
    void btnCloseClick();

private:
    QPlainTextEdit *memErrors_;
    QPushButton *btnClose_;
};
