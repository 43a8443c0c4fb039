#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <array>
#include <memory>
#include <vector>

// The data of the equipment tree: one node per control server (level 0, in server index order),
// under it one node per module of that server (level 1), and under a module whose data is in memory
// its branch of blocks, boards and lines. Every node holds thirteen texts, one per column, and the
// index of its picture in the tree image list. Diagnostics ordering reads the check-box columns of
// this model; the tree view shows it through a presentation layer that adds pictures, fonts and
// check boxes. Owned by EquipmentTree for the whole run; GUI thread only.
class EquipmentTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        ColName = 0,        // name of the server, module, board or line
        ColLine = 1,        // server number; line number(s) of boards and lines, in hexadecimal
        ColDirectory = 2,   // directory number of a line
        ColPosition = 3,    // position text of a block, board or line
        ColDevice = 4,      // state of the server or of the module's machine(s)
        ColStatus = 5,      // operation and data state of a module
        ColCheckSet = 6,    // check box: diagnose the whole set ("true", "gray", "false")
        ColCheckLine = 7,   // check box: diagnose the line
        ColFlagSet = 8,     // "true" when a whole-set test can be ordered for the node
        ColFlagLine = 9,    // "true" when a line test can be ordered for the node
        ColTezType = 10,    // board type code
        ColTgNr = 11,       // packet (line group) number
        ColKey = 12,        // module number of a module node; position key of branch nodes
        ColumnCount = 13
    };
    enum Role {
        IconRole = Qt::UserRole + 1,  // int: index in the tree image list, -1 for none (column 0)
        LevelRole,                    // int: 0 server, 1 module, 2 and deeper the branch
    };
    // Pictures of the tree image list that nodes use.
    enum Icon {
        NoIcon = -1,
        IconConnected = 1,   // green check mark
        IconNoEntry = 10,    // red no-entry sign
        IconBoard = 11,      // green board
        IconLine = 12,       // black board
        IconUnknown = 13,    // grey circle
        IconBlock = 16,      // grey striped rectangle
    };

    struct Node {
        Node *parent = nullptr;
        std::array<QString, ColumnCount> text;
        int icon = NoIcon;
        QString toolTip;    // shown over every column of the node's row
        std::vector<std::unique_ptr<Node>> children;

        // Appends a child (used while a branch is built, before it joins the model).
        Node *addChild();
        // The last child whose key column holds this number, or null.
        Node *childByKey(int key) const;
        // The node's column compared without regard to case with "true".
        bool isTrue(int column) const;
        int level() const;
    };

    explicit EquipmentTreeModel(QObject *parent = nullptr);
    ~EquipmentTreeModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Caption of a column and of the band it belongs to (empty for the hidden ones).
    static QString columnCaption(int column);
    static QString bandCaption(int column);

    Node *node(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node, int column = 0) const;

    // Server nodes, in server index order: the node's row is its server number.
    int serverNodeCount() const { return int(root_.children.size()); }
    Node *serverNode(int serverIndex) const;
    // Appends the node of the next server: column 0 the name, column 1 the index, columns 6 to 9
    // "false".
    Node *addServerNode(const QString &name);
    // Adds a module's node under its server's node: column 0 the name, columns 6 to 9 "false",
    // column 12 the module number. Null when there is no such server node.
    Node *addModuleNode(int serverIndex, int moduleNr, const QString &name);
    // The node of a module: under its server's node, the child whose column 12 is the module number.
    Node *moduleNode(int serverIndex, int moduleNr) const;

    // One text or the picture of a node, announced to the views.
    void setText(Node *node, int column, const QString &text);
    void setIcon(Node *node, int icon);
    void setToolTip(Node *node, const QString &toolTip);
    // Deletes every child of the node and puts the given ones in their place.
    void replaceChildren(Node *node, std::vector<std::unique_ptr<Node>> children);

    // The operator clicks the check box of column 6 or 7. Nothing happens unless the node's flag
    // (column 8 for 6, column 9 for 7) is "true". Otherwise the value toggles ("true" becomes
    // "false", anything else "true"), goes down into every descendant whatever their flags, and up
    // through every ancestor: an ancestor is "false" when none of its flagged children is ticked,
    // "true" when all are, "gray" otherwise (a "gray" child counting half). False when nothing
    // changed.
    bool editCheck(Node *node, int column);

private:
    void setSubtree(Node *node, int column, const QString &value);
    void announceSubtree(Node *node, int column);
    static int rowOf(const Node *node);

    Node root_;
};
