#pragma once

#include <QDialog>

class QLineEdit;

// The login dialog "spfPassw": login and masked password, "Ok" and "Cancel". The login starts with
// the configured default user and keeps what was typed last; the password field is empty whenever
// the dialog opens, so that nobody finds a password of someone else filled in.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(const QString &defaultUser, QWidget *parent = nullptr);

    QString login() const;
    QString password() const;
    QLineEdit *edtLogin() const { return edtLogin_; }
    QLineEdit *edtPassw() const { return edtPassw_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *edtLogin_;
    QLineEdit *edtPassw_;
};
