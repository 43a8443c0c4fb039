#pragma once

#include <QWidget>

class MailNotifier;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// "Mail settings": the address list, the SMTP server, port, security and login, the sender, the
// subject, the character set, the mailing period and the notification switch. Created at start,
// shown by "Сервис → Mail settings" (not modal). The password is typed and shown masked only.
class TfrmMailSet : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlaceholderAddress = QStringLiteral("new.address@example.invalid");

    explicit TfrmMailSet(MailNotifier &mail, QWidget *parent = nullptr);

    // Fills the fields from the settings in memory; the box shows whether the timer runs.
    void fill();

    QListWidget *addressList() const { return lbxAddresses_; }

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();
    void btnTestClick();
    void AddAddressClick();
    void DeleteAddressClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showPending();

    MailNotifier &mail_;
    QListWidget *lbxAddresses_ = nullptr;
    QLineEdit *edtUserName_ = nullptr;
    QLineEdit *edtPassword_ = nullptr;
    QLineEdit *edtFromName_ = nullptr;
    QLineEdit *edtSubject_ = nullptr;
    QLineEdit *edtServer_ = nullptr;
    QLineEdit *edtPort_ = nullptr;
    QComboBox *cbxSecurity_ = nullptr;
    QLineEdit *edtCharset_ = nullptr;
    QSpinBox *edtDelay_ = nullptr;
    QCheckBox *cbNotify_ = nullptr;
    QLabel *lblPending_ = nullptr;
};
