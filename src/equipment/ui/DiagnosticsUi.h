#pragma once

#include <QObject>

class DiagnosticsPage;
class EquipmentUi;
class Station;
class TMainForm;

// The main window's side of diagnostics: the tab "Диагностика", the button "Заказать диагностику"
// of the equipment tab (orders from the ticked boxes of the tree) and the item "Диагностика" of the
// subscriber table's popup (an order for the selected subscriber), and the item "Диагностировать
// KUV" of the IK/VK table's popup (a board test of the row's packet). Created by the start-up after
// the equipment; lives for the whole run.
class DiagnosticsUi : public QObject {
    Q_OBJECT
public:
    DiagnosticsUi(TMainForm &main, Station &station, EquipmentUi &equipment);

    DiagnosticsPage *page() const { return page_; }

public Q_SLOTS:
    // "Заказать диагностику": the order dialog, then one order per ticked test.
    void btnOrderDiagClick();
    // "Диагностика" of the subscriber table: the kind of test and the time, then the order.
    void orderForSubscriber(int position);
    // "Диагностировать KUV" of the IK/VK table: the time, then a board test of the row's packet.
    void orderForBoard(int moduleIndex, int packet);

private:
    TMainForm &main_;
    Station &station_;
    EquipmentUi &equipment_;
    DiagnosticsPage *page_ = nullptr;
};
