#pragma once

#include <QObject>

class EquipmentActions;
class EquipmentPage;
class QAction;
class Station;
class TFormStatBlock;
class TMainForm;
class TServStatForm;

// The main window's side of the equipment: the equipment tab with the tree and the rack grid, the
// server and module commands in the popup and in the menus "Сервера" and "Модули", the block
// picture window and the rack files window (menu "Файл", "Отрисовка фасада станции"). Created by
// the start-up after the station's link; lives for the whole run.
class EquipmentUi : public QObject {
    Q_OBJECT
public:
    EquipmentUi(TMainForm &main, Station &station);

    EquipmentPage *page() const { return page_; }
    EquipmentActions *actions() const { return actions_; }
    TFormStatBlock *formStatBlock() const { return formStatBlock_; }
    TServStatForm *servStatForm() const { return servStatForm_; }

public Q_SLOTS:
    void StativFiles1Click();

private:
    TMainForm &main_;
    Station &station_;
    EquipmentActions *actions_;
    EquipmentPage *page_;
    TFormStatBlock *formStatBlock_;
    TServStatForm *servStatForm_;
    QAction *StativFiles1_;
};
