/*
 * Implements the equipment tree as an item model over an owned tree of Node objects, each storing
 * one text per column. Every model index carries a raw pointer to its node; the invisible root is
 * never indexed, and a node's row is found by scanning its parent's children. Writes go through
 * setText, setIcon, setToolTip and replaceChildren, which skip unchanged values and announce
 * changes to views with dataChanged or with row insert and remove notices. editCheck toggles a
 * check-box column down a subtree and recomputes the ancestors as tri-state values from their
 * flagged children.
 */
#include "EquipmentTreeModel.h"

#include "EquipmentStrings.h"

namespace {
// Check-box and flag columns hold these texts; isTrue and the gray test compare them without
// regard to case.
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kGray = QStringLiteral("gray");
} // namespace

EquipmentTreeModel::Node *EquipmentTreeModel::Node::addChild()
{
    children.push_back(std::make_unique<Node>());
    children.back()->parent = this;
    return children.back().get();
}

EquipmentTreeModel::Node *EquipmentTreeModel::Node::childByKey(int key) const
{
    const QString k = QString::number(key);
    // The search runs from the back, so when keys repeat, the child added last is found.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->text[ColKey] == k)
            return it->get();
    return nullptr;
}

bool EquipmentTreeModel::Node::isTrue(int column) const
{
    return text[size_t(column)].compare(kTrue, Qt::CaseInsensitive) == 0;
}

int EquipmentTreeModel::Node::level() const
{
    // Starts at -1, so the invisible root is -1, a server node 0 and a module node 1.
    int level = -1;
    for (const Node *p = parent; p; p = p->parent)
        ++level;
    return level;
}

EquipmentTreeModel::EquipmentTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

EquipmentTreeModel::~EquipmentTreeModel() = default;

EquipmentTreeModel::Node *EquipmentTreeModel::node(const QModelIndex &index) const
{
    // The internal pointer is the Node itself, as createIndex is given it in index and indexOf.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

int EquipmentTreeModel::rowOf(const Node *node)
{
    // Linear in the number of siblings, and it needs a parent; indexOf checks for one before
    // calling.
    const auto &siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return int(i);
    return -1;
}

QModelIndex EquipmentTreeModel::indexOf(const Node *node, int column) const
{
    // The root and parentless nodes have no model index.
    if (!node || node == &root_ || !node->parent)
        return {};
    return createIndex(rowOf(node), column, const_cast<Node *>(node));
}

QModelIndex EquipmentTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = parent.isValid() ? node(parent) : &root_;
    // An out-of-range row or column gives an invalid index instead of reaching past the children.
    if (row < 0 || size_t(row) >= p->children.size() || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex EquipmentTreeModel::parent(const QModelIndex &child) const
{
    const Node *n = node(child);
    // Server nodes report the invalid index as their parent, since they are rows under the root.
    if (!n || !n->parent || n->parent == &root_)
        return {};
    return indexOf(n->parent);
}

int EquipmentTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, so views expand rows from the first column.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node *p = parent.isValid() ? node(parent) : &root_;
    return int(p->children.size());
}

int EquipmentTreeModel::columnCount(const QModelIndex &) const { return ColumnCount; }

QVariant EquipmentTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // Display and edit both return the stored text; flags never grants editing, so EditRole only
    // reads.
    case Qt::EditRole: return n->text[size_t(index.column())];
    // An empty tooltip returns no value, so the view shows none.
    case Qt::ToolTipRole: return n->toolTip.isEmpty() ? QVariant() : QVariant(n->toolTip);
    // The picture belongs to column 0 only; other columns report NoIcon.
    case IconRole: return index.column() == ColName ? n->icon : NoIcon;
    case LevelRole: return n->level();
    default: return {};
    }
}

QString EquipmentTreeModel::columnCaption(int column)
{
    // One caption per column, in the order of the Column enum.
    static constexpr const StringKey *kCaptions[ColumnCount] = {
        &equipment::kColName,     &equipment::kColLine,      &equipment::kColDirectory, &equipment::kColPosition,
        &equipment::kColDevice,   &equipment::kColStatus,    &equipment::kColCheckSet,  &equipment::kColCheckLine,
        &equipment::kColFlagSet,  &equipment::kColFlagLine,  &equipment::kColTezType,   &equipment::kColTgNr,
        &equipment::kColPositionNumber};
    // An out-of-range column gives an empty caption instead of reading past the table.
    return column >= 0 && column < ColumnCount ? S(*kCaptions[column]) : QString();
}

QString EquipmentTreeModel::bandCaption(int column)
{
    // Columns 10 to 12 belong to no band and return an empty string.
    switch (column) {
    case ColName: return S(equipment::kBandEquipment);
    case ColLine:
    case ColDirectory:
    case ColPosition: return S(equipment::kBandNumber);
    case ColDevice:
    case ColStatus: return S(equipment::kBandState);
    case ColCheckSet:
    case ColCheckLine: return S(equipment::kBandDiagnostics);
    case ColFlagSet:
    case ColFlagLine: return S(equipment::kBandExtra);
    default: return {};
    }
}

QVariant EquipmentTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display have no data.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return columnCaption(section);
}

Qt::ItemFlags EquipmentTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

EquipmentTreeModel::Node *EquipmentTreeModel::serverNode(int serverIndex) const
{
    // An index outside the server rows gives null.
    return serverIndex >= 0 && size_t(serverIndex) < root_.children.size() ? root_.children[size_t(serverIndex)].get()
                                                                           : nullptr;
}

EquipmentTreeModel::Node *EquipmentTreeModel::addServerNode(const QString &name)
{
    const int row = serverNodeCount();
    // The new row is always last, so its row number is also the server index written into column
    // 1.
    beginInsertRows({}, row, row);
    Node *n = root_.addChild();
    n->text[ColName] = name;
    n->text[ColLine] = QString::number(row);
    // New nodes start with both check boxes clear and both test flags false; installBranch may
    // later write the flag columns of a module and its server.
    for (int c : {ColCheckSet, ColCheckLine, ColFlagSet, ColFlagLine})
        n->text[size_t(c)] = kFalse;
    endInsertRows();
    return n;
}

EquipmentTreeModel::Node *EquipmentTreeModel::addModuleNode(int serverIndex, int moduleNr, const QString &name)
{
    Node *server = serverNode(serverIndex);
    if (!server)
        return nullptr;
    // The module node is appended after its server's existing modules.
    const int row = int(server->children.size());
    beginInsertRows(indexOf(server), row, row);
    Node *n = server->addChild();
    n->text[ColName] = name;
    for (int c : {ColCheckSet, ColCheckLine, ColFlagSet, ColFlagLine})
        n->text[size_t(c)] = kFalse;
    // moduleNode finds the node again through column 12; when two modules share a number under one
    // server, the later one hides the earlier from lookup.
    n->text[ColKey] = QString::number(moduleNr);
    endInsertRows();
    return n;
}

EquipmentTreeModel::Node *EquipmentTreeModel::moduleNode(int serverIndex, int moduleNr) const
{
    const Node *server = serverNode(serverIndex);
    return server ? server->childByKey(moduleNr) : nullptr;
}

void EquipmentTreeModel::setText(Node *node, int column, const QString &text)
{
    // An unchanged text is not rewritten or announced, so repeated refreshes cause no view
    // updates.
    if (!node || column < 0 || column >= ColumnCount || node->text[size_t(column)] == text)
        return;
    node->text[size_t(column)] = text;
    const QModelIndex i = indexOf(node, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

void EquipmentTreeModel::setIcon(Node *node, int icon)
{
    if (!node || node->icon == icon)
        return;
    node->icon = icon;
    const QModelIndex i = indexOf(node, ColName);
    Q_EMIT dataChanged(i, i, {IconRole});
}

void EquipmentTreeModel::setToolTip(Node *node, const QString &toolTip)
{
    if (!node || node->toolTip == toolTip)
        return;
    node->toolTip = toolTip;
    // The tooltip covers the whole row, so its change is announced across every column.
    Q_EMIT dataChanged(indexOf(node, 0), indexOf(node, ColumnCount - 1), {Qt::ToolTipRole});
}

void EquipmentTreeModel::replaceChildren(Node *node, std::vector<std::unique_ptr<Node>> children)
{
    if (!node)
        return;
    const QModelIndex parent = indexOf(node);
    // Rows are removed only when there are some, because a removal notice needs at least one row;
    // the same holds for the insertion below.
    if (!node->children.empty()) {
        beginRemoveRows(parent, 0, int(node->children.size()) - 1);
        node->children.clear();
        endRemoveRows();
    }
    if (children.empty())
        return;
    beginInsertRows(parent, 0, int(children.size()) - 1);
    node->children = std::move(children);
    // The given nodes are reparented, since the top nodes of a built branch arrive without a
    // parent.
    for (auto &c : node->children)
        c->parent = node;
    endInsertRows();
}

void EquipmentTreeModel::setSubtree(Node *node, int column, const QString &value)
{
    // Writes without notice; editCheck announces afterwards through announceSubtree.
    node->text[size_t(column)] = value;
    for (auto &c : node->children)
        setSubtree(c.get(), column, value);
}

void EquipmentTreeModel::announceSubtree(Node *node, int column)
{
    if (node->children.empty())
        return;
    // One dataChanged per child list, spanning its first to last child, and then the same for each
    // child's own children.
    const QModelIndex first = indexOf(node->children.front().get(), column);
    const QModelIndex last = indexOf(node->children.back().get(), column);
    Q_EMIT dataChanged(first, last, {Qt::DisplayRole});
    for (auto &c : node->children)
        announceSubtree(c.get(), column);
}

bool EquipmentTreeModel::editCheck(Node *node, int column)
{
    if (!node || (column != ColCheckSet && column != ColCheckLine))
        return false;
    const int flag = column == ColCheckSet ? ColFlagSet : ColFlagLine;
    // An unflagged node ignores the click, and false tells the caller that nothing changed.
    if (!node->isTrue(flag))
        return false;

    // Any value other than true, gray included, toggles to true, and the new value reaches every
    // descendant whatever its flag.
    setSubtree(node, column, node->isTrue(column) ? kFalse : kTrue);

    // Each ancestor from the flagged children below it: "false" when none is ticked, "true" when
    // all are, "gray" between (a gray child counts half; counted in halves to stay exact).
    for (Node *p = node->parent; p && p != &root_; p = p->parent) {
        int halves = 0;
        int flagged = 0;
        for (const auto &c : p->children) {
            if (!c->isTrue(flag))
                continue;
            ++flagged;
            if (c->isTrue(column))
                halves += 2;
            else if (c->text[size_t(column)].compare(kGray, Qt::CaseInsensitive) == 0)
                halves += 1;
        }
        // For example, three flagged children that are true, gray and false give 3 halves of 6, so
        // gray. Unflagged children are not counted, and a parent with no flagged child gets false.
        p->text[size_t(column)] = halves == 0 ? kFalse : halves == 2 * flagged ? kTrue : kGray;
    }

    // Announcements come after all writes, so views read only final values: first the node, then
    // its subtree, then each ancestor.
    const QModelIndex self = indexOf(node, column);
    Q_EMIT dataChanged(self, self, {Qt::DisplayRole});
    announceSubtree(node, column);
    for (Node *p = node->parent; p && p != &root_; p = p->parent) {
        const QModelIndex i = indexOf(p, column);
        Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
    }
    return true;
}
