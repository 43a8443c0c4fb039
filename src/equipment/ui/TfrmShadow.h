#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;
class QTableWidget;
class SubscriberMonitoring;
class TfrmShadowList;

// The monitoring window: the calls in progress of the monitored subscribers (time, number A and its
// line, number B and its line), always ending with an empty row, and the watch list. Stays on top;
// created at start, shown by "Сервис → Слежение за абонентами".
class TfrmShadow : public QWidget {
    Q_OBJECT
public:
    explicit TfrmShadow(SubscriberMonitoring &monitoring, QWidget *parent = nullptr);

    QTableWidget *grid() const { return AdvSG1_; }
    TfrmShadowList *watchList() const { return list_; }

public Q_SLOTS:
    void refreshCalls();
    void btnListClick();

private:
    SubscriberMonitoring &monitoring_;
    QTableWidget *AdvSG1_ = nullptr;
    TfrmShadowList *list_ = nullptr;
};

// The watch list: the directory numbers of the monitored subscribers; "Удалить" and "Удалить всё"
// gather numbers whose monitoring "ОК" ends, "Отмена" fills the list again and forgets them.
class TfrmShadowList : public QDialog {
    Q_OBJECT
public:
    TfrmShadowList(SubscriberMonitoring &monitoring, QWidget *parent);

    QListWidget *listBox() const { return ListBox1_; }
    const QStringList &pending() const { return pending_; }

public Q_SLOTS:
    void fill();
    void btnDeleteClick();
    void btnDeleteAllClick();
    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void addPending(const QString &number);

    SubscriberMonitoring &monitoring_;
    QListWidget *ListBox1_ = nullptr;
    QStringList pending_;
};
