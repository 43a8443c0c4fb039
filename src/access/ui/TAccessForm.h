#pragma once

#include "access/PasswordFile.h"

#include <QDialog>
#include <QList>

class UserAccess;
class QComboBox;
class QPushButton;
class QTableWidget;

// The users dialog: the users of zelvar.psw in file order, their rights in a grid of eleven check
// boxes, and the commands to add and delete users, set a password and save a user's rights. The
// list is edited in memory and the file rewritten, whole and atomically, when the dialog closes.
class TAccessForm : public QDialog {
    Q_OBJECT
public:
    explicit TAccessForm(UserAccess &users, QWidget *parent = nullptr);

    // Reads the file and shows the dialog modally.
    int exec() override;
    void done(int result) override;

    QComboBox *cbxUser() const { return cbxUser_; }
    QTableWidget *acgAccess() const { return acgAccess_; }
    const QList<UserRecord> &records() const { return records_; }
    bool modified() const { return modified_; }

public Q_SLOTS:
    void FormShow();
    void btnNewUser_Click();
    void btnDeleteUser_Click();
    void btnChangePassword_Click();
    void btnSaveChanges_Click();
    void cbxUser_Change();

private:
    void refresh();
    void updateWidgets();
    QString chosenLogin() const;
    void showError(const QString &text);

    UserAccess &users_;
    QList<UserRecord> records_;
    bool modified_ = false;
    // An unreadable file is never overwritten by the (empty) list shown in its place.
    bool read_failed_ = false;
    QComboBox *cbxUser_;
    QTableWidget *acgAccess_;
    QPushButton *btnNewUser_, *btnDeleteUser_, *btnChangePassword_, *btnSaveChanges_;
};
