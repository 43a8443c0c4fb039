#pragma once

#include <QDialog>

class QLineEdit;

// The login dialog "spfPassw": login and masked password, "Ok" and "Cancel". The fields keep what
// was typed between checks; they start with the configured default user and password.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const QString &defaultUser, const QString &defaultPassw, QWidget *parent = nullptr);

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
