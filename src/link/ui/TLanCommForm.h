#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class ServerLink;

// The link window: a debugging aid shown by the "Debug" command. The page "Packets" holds the
// traffic log (filled while "Show Packets" is ticked), the second page the plain log Memo1, the
// third a read-only hexadecimal view of a module's memory image; the panel below has the check
// boxes, the log switch buttons and the sending of a hand-written packet to a module. The
// connections run in the server link whether this window is shown or not.
class TLanCommForm : public QWidget {
    Q_OBJECT
public:
    // Finds the server index and module number of a module named in cbxModule2.
    using ModuleTarget = std::function<bool(const QString &name, int *server, int *module)>;

    explicit TLanCommForm(ServerLink &link, QWidget *parent = nullptr);

    void setModuleTarget(ModuleTarget target) { target_ = std::move(target); }

    QPlainTextEdit *Memo2() const { return Memo2_; }
    QPlainTextEdit *Memo1() const { return Memo1_; }
    QPlainTextEdit *HexEditor1() const { return HexEditor1_; }
    QComboBox *cbxModule2() const { return cbxModule2_; }

public Q_SLOTS:
    // The modules with a machine in RUN or monitor state.
    void setModuleNames(const QStringList &names);
    // Shows a module's memory image (word address a at byte 2a). The view is filled when it is
    // shown: a read that ends while nobody looks costs no rendering of 64 KiB of hexadecimal.
    void setMemoryImage(const QByteArray &image);
    void addMemo1Line(const QString &line);
    void addTrafficLine(const QString &line);

    void CheckBox1Click();
    void cbxDropOutClick();
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void btnSendClick();
    void updateWidgets();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMemoryImage();

    ServerLink &link_;
    ModuleTarget target_;
    QTabWidget *PageControl1_;
    QPlainTextEdit *Memo2_;
    QPlainTextEdit *Memo1_;
    QPlainTextEdit *HexEditor1_;
    QCheckBox *CheckBox1_;
    QCheckBox *cbxDropOut_;
    QPushButton *Button1_;
    QPushButton *Button3_;
    QPushButton *Button2_;
    QPushButton *btnSend_;
    QLineEdit *edtPacket_;
    QComboBox *cbxModule2_;
    QByteArray memory_image_;
    bool memory_image_pending_ = false;
};
