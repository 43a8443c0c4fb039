#pragma once

#include "TfrmTerminal.h"

#include <QList>
#include <QPoint>
#include <QWidget>
#include <functional>

class AccessRights;
class QAction;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TerminalHub;

// The terminal tab: on the left the module panels (one per module with a machine in RUN or
// Monitor: its servers and number, "Master" and "Slave" with their state icons), on the right the
// page control of the terminal pages, from which pages float as windows and dock back. Pages and
// panels are bound to their module by its index in the registry and its side, never by caption.
class TerminalTab : public QWidget {
    Q_OBJECT
public:
    TerminalTab(TerminalHub &hub, AccessRights &rights, QWidget *parent = nullptr);
    ~TerminalTab() override;

    QTreeWidget *ibTerminal() const { return ibTerminal_; }
    QTabWidget *pcTerminal() const { return pcTerminal_; }
    QMenu *pmTerminal() const { return pmTerminal_; }
    const QList<TfrmTerminal *> &pages() const { return pages_; }
    // The panel of a module (null when it has none) and its items: 0 the numbers, 1 "Master",
    // 2 "Slave".
    QTreeWidgetItem *panel(int moduleIndex) const;
    // The page of a module machine, or null.
    TfrmTerminal *page(int moduleIndex, bool reserve) const;
    static int itemIcon(const QTreeWidgetItem *item);

    // The question asked before a RUN/Monitor switch (a message box by default).
    void setQuestion(std::function<bool(const QString &)> ask) { ask_ = std::move(ask); }

public Q_SLOTS:
    // The module's machine states changed: its panel and pages follow.
    void ChangeModuleStateInTerminal(int moduleIndex);
    // Every module of the registry (after a status report).
    void refreshAll();
    // Opens the page of the machine (item 1 or 2 of a panel) when its state allows it.
    TfrmTerminal *openMachine(int moduleIndex, bool reserve);
    // Opening a panel: its Master page, else its last page, else a page of a machine that allows it.
    void ibTerminalPanelOpen(int moduleIndex);
    // The RUN/Monitor switch of the popup for the item last right-clicked.
    void Run1Click(bool toRun);
    void arrange(TfrmTerminal *page, TfrmTerminal::Arrange how);
    void showPage(TfrmTerminal *page);

private:
    void ibTerminalItemClick(QTreeWidgetItem *item);
    void ibTerminalItemRightClick(const QPoint &pos);
    void pcTerminalChange(int index);
    void closePage(TfrmTerminal *page);
    void dock(TfrmTerminal *page);
    void floatPage(TfrmTerminal *page);
    void bringPanelUp(int moduleIndex);

    TerminalHub &hub_;
    AccessRights &rights_;
    QTreeWidget *ibTerminal_;
    QTabWidget *pcTerminal_;
    QMenu *pmTerminal_;
    QAction *Run1_, *Monitor1_;
    QList<TfrmTerminal *> pages_;
    int menu_module_ = -1;
    bool menu_reserve_ = false;
    std::function<bool(const QString &)> ask_;
};
