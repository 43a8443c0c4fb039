#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>

class ModuleRegistry;
class TBlock;
class TStativ;

// The rack grid `dgStativ`: a schematic front view of the racks of one server, the shown rack, a
// column per rack and a row per block position from the top; cells of 100 x 30 pixels, no fixed
// rows or columns. Each block is drawn as a grey cell with a thick black outline, its kind's name
// and its lamps (RackLamps). Without a shown rack the grid is one empty cell. A double click on a
// block asks for its picture.
class RackGrid : public QTableView {
    Q_OBJECT
public:
    RackGrid(const ModuleRegistry &registry, QWidget *parent = nullptr);
    ~RackGrid() override;

    // The shown rack (null for none) and the server it belongs to.
    void setRack(std::shared_ptr<TStativ> rack);
    const std::shared_ptr<TStativ> &rack() const { return rack_; }
    // The block drawn at a cell, or null.
    TBlock *blockAt(int row, int column) const;

public Q_SLOTS:
    void repaintRack();

Q_SIGNALS:
    void blockDoubleClicked(TBlock *block);

private:
    class Model;
    class Delegate;
    Model *model_;
    std::shared_ptr<TStativ> rack_;
};
