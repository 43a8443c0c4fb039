#pragma once

#include <QDialog>

class AccessRights;
class QLineEdit;

// The forced-connection dialog "spfOpnHrd" ("Жесткое подключение"): Enter in the masked field
// switches forced connection on when the code is right and off otherwise; Escape leaves it as it
// is. The code is checked against its configured MD5, never kept in the program.
class ForcedConnectionDialog : public QDialog {
    Q_OBJECT
public:
    ForcedConnectionDialog(AccessRights &rights, const QString &codeMd5, QWidget *parent = nullptr);

    QLineEdit *edtPsw() const { return edtPsw_; }

public Q_SLOTS:
    void edtPsw_ReturnPressed();

private:
    AccessRights &rights_;
    QString code_md5_;
    QLineEdit *edtPsw_;
};
