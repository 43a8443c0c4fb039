#pragma once

#include <QTimer>
#include <QWidget>

class ColumnWidths;
class IsdnExchange;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class Station;
class TISDNBRI;
class TISDNObject;
class TIsdnRawForm;

// The ISDN tab ("ISDN", TabSheet9 of the main window, with ISDN=1): the module (cbxISDNModule)
// and packet (cbxISDNPacket) selectors, Read, Write and RAW, the status line (Label38), the
// subscriber grid (isdnAdvSG2) and the settings (GroupBox2) with the services of the current
// subscriber (isdnAdvSG3) and the basic-rate parameters (isdnAdvSG4, applied by OK). The blocks
// and their exchanges are the station's IsdnExchange; the raw window is TIsdnRawForm.
class IsdnPage : public QWidget {
    Q_OBJECT
public:
    explicit IsdnPage(Station &station, QWidget *parent = nullptr);
    ~IsdnPage() override;

    QComboBox *cbxISDNModule() const { return cbxISDNModule_; }
    QComboBox *cbxISDNPacket() const { return cbxISDNPacket_; }
    QLabel *Label38() const { return Label38_; }
    QToolButton *isdnSBread() const { return isdnSBread_; }
    QToolButton *isdnSBwrite() const { return isdnSBwrite_; }
    QToolButton *isdnSBRaw() const { return isdnSBRaw_; }
    QTableWidget *isdnAdvSG2() const { return isdnAdvSG2_; }
    QTableWidget *isdnAdvSG3() const { return isdnAdvSG3_; }
    QTableWidget *isdnAdvSG4() const { return isdnAdvSG4_; }
    QGroupBox *GroupBox2() const { return GroupBox2_; }
    QPushButton *isdnHTMLButton10() const { return isdnHTMLButton10_; }
    TIsdnRawForm *isdnSForm1() const { return raw_; }

    // The module and packet chosen; -1 when none.
    int selectedModule() const;
    int selectedPacket() const;

public Q_SLOTS:
    // The tab is shown: the module's packets, and the first one selected.
    void tabShown();
    void selectorsRefilled();
    void cbxISDNModuleChange();
    void cbxISDNPacketChange();
    void isdnSBreadClick();
    void isdnSBwriteClick();
    void isdnSBRawClick();
    void isdnHTMLButton10Click();
    // Raw OK: the grid's bytes become the packet's block.
    void rawOkClick();
    void updateWidgets();
    void scheduleUpdate() { update_timer_.start(); }

private:
    TISDNObject *currentObject() const;
    // The current object as a basic-rate block whose 200 subscribers are all analysed; otherwise
    // the operator is told that it cannot be edited, and nothing.
    TISDNBRI *editableBri();
    void showGrids(bool shown);
    void fillGrids();
    void fillSubscriberRow(int i);
    void fillServices(int i);
    void fillRaw(bool afterRead);
    void rebuilt(int subscriber);
    void subscriberItemChanged(QTableWidgetItem *item);
    void servicesItemChanged(QTableWidgetItem *item);
    void parameterItemChanged(QTableWidgetItem *item);
    void readFinished(int moduleIndex, int packet, bool analysed, const QString &error);
    void tell(const QString &title, const QString &text, const char *name);

    Station &station_;
    IsdnExchange &isdn_;
    QComboBox *cbxISDNModule_;
    QComboBox *cbxISDNPacket_;
    QLabel *Label38_;
    QToolButton *isdnSBread_;
    QToolButton *isdnSBwrite_;
    QToolButton *isdnSBRaw_;
    QTableWidget *isdnAdvSG2_;
    ColumnWidths *subscriber_widths_ = nullptr;
    QTableWidget *isdnAdvSG3_;
    QTableWidget *isdnAdvSG4_;
    QGroupBox *GroupBox2_;
    QPushButton *isdnHTMLButton10_;
    TIsdnRawForm *raw_;
    // The buttons follow the module's state once the reply that changed it has left the queue.
    QTimer update_timer_;
    bool filling_ = false;
    int current_subscriber_ = -1;
};
