#pragma once

#include "equipment/EquipmentPopup.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>

class EquipmentActions;
class EquipmentTree;
class EquipmentTreePresentation;
class EquipmentTreeView;
class ModuleRegistry;
class QLabel;
class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class RackGrid;
class ServerLink;
class TFormStatBlock;
class TStativ;
struct Settings;

// The equipment tab's content: the equipment tree above, an 8-pixel splitter, and the bottom panel
// `Panel8` (shown with "Diagn" 1) with the diagnostics bar `Panel9` and the rack grid `dgStativ`
// (shown with "Stativ" 1). The right button opens the popup menu `ppmEquipment`; the rack grid
// always draws the racks of the selected node's server, also when a rack is read anew. The rack
// grid's own menu exports the shown server's racks as SVG or PDF.
class EquipmentPage : public QWidget {
    Q_OBJECT
public:
    EquipmentPage(EquipmentTree &tree, ServerLink &link, ModuleRegistry &registry, const Settings &settings,
                  EquipmentActions &actions, TFormStatBlock *statBlock, QWidget *parent = nullptr);
    ~EquipmentPage() override;

    EquipmentTreeView *treeView() const { return dtlEquipment_; }
    EquipmentTreePresentation *presentation() const { return presentation_; }
    RackGrid *rackGrid() const { return dgStativ_; }
    QMenu *popupMenu() const { return ppmEquipment_; }
    QWidget *bottomPanel() const { return Panel8_; }
    QPushButton *orderButton() const { return btnOrderDiag_; }
    // The bar above the tree: where the selected module's data come from, and its read, one click
    // away.
    QLabel *dataOriginLabel() const { return lblDataOrigin_; }
    QPushButton *readButton() const { return btnReadModule_; }
    // The server whose racks the grid shows, or -1.
    int shownServer() const { return shown_server_; }
    // The server of the node selected in the tree (the node itself or its ancestor), or -1.
    int selectedServer() const;

    // Where a press of the right button at pos (tree viewport coordinates) lies.
    EquipmentPopup::Target popupTarget(const QPoint &pos) const;

    // The save dialog of the export (replaced by tests): the chosen path, empty when cancelled.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &filter)>;
    void setSaveFileChooser(SaveFileChooser chooser) { choose_save_file_ = std::move(chooser); }
    QAction *exportSvgAction() const { return actExportStativSvg_; }
    QAction *exportPdfAction() const { return actExportStativPdf_; }

public Q_SLOTS:
    // The popup for a press at pos: the items of its target, shown at the mouse cursor.
    void dtlEquipmentContextPopup(const QPoint &pos);
    // The left button was released over the tree, or the selection moved: the racks of the selected
    // node's server.
    void dtlEquipmentMouseUp();
    // The grid shows this server's rack description (none for -1 or a server without one).
    void showServerRack(int serverIndex);
    // A server's rack description was replaced: shown again when it is the shown one.
    void rackReplaced(int serverIndex);
    void repaintRack();
    // The bar above the tree shows the selected module anew.
    void updateDataOrigin();
    void btnReadModuleClick();
    // Exports the shown server's racks (asks for the file).
    void actExportStativSvg_Click();
    void actExportStativPdf_Click();
    // Writes the shown server's racks to path; false, after a message box, when the file fails.
    bool exportShownRack(const QString &path, bool pdf);

private:
    void exportWithDialog(bool pdf);

    EquipmentTree &tree_;
    ServerLink &link_;
    ModuleRegistry &registry_;
    EquipmentActions &actions_;
    TFormStatBlock *stat_block_;
    EquipmentTreePresentation *presentation_;
    EquipmentTreeView *dtlEquipment_;
    QSplitter *splitter_;
    QWidget *Panel8_;
    QWidget *Panel9_;
    QPushButton *btnOrderDiag_;
    QWidget *pnlDataOrigin_;
    QLabel *lblDataOrigin_;
    QPushButton *btnReadModule_;
    RackGrid *dgStativ_;
    QMenu *ppmEquipment_;
    QAction *actExportStativSvg_;
    QAction *actExportStativPdf_;
    SaveFileChooser choose_save_file_;
    int shown_server_ = -1;
    bool branch_was_open_ = false;
};
