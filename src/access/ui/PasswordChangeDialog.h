#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The own-password dialog "spfPasswChange" ("Изменение пароля"): old password and the new one
// twice, all masked, under the name of the current user.
class PasswordChangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordChangeDialog(QWidget *parent = nullptr);

    // Clears the three fields and shows the user.
    void prepare(const QString &user);
    QString oldPassword() const;
    QString newPassword1() const;
    QString newPassword2() const;

private:
    QLineEdit *edtOldPassw_;
    QLineEdit *edtNewPassw1_;
    QLineEdit *edtNewPassw2_;
    QLabel *Label36_;
};
