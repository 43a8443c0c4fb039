#pragma once

#include "EquipmentTreeModel.h"
#include "ModuleBranch.h"

#include <QObject>
#include <QSet>
#include <QTimer>

class ModuleRegistry;
class ServerLink;
struct TModulesCollectionItem;

// The equipment tree as the program keeps it: a node per control server from the link's start-up,
// a node per module as the registry adds it, the states shown in their rows, and the branch of every
// module whose data is in memory. Owned by the station beside the registry and the link; the tree
// view on the equipment tab shows its model, and diagnostics ordering reads its check boxes.
class EquipmentTree : public QObject {
    Q_OBJECT
public:
    explicit EquipmentTree(ModuleRegistry &registry, QObject *parent = nullptr);
    ~EquipmentTree() override;

    // Registers the texts and the board name tables with the string registry.
    static void registerStrings();

    EquipmentTreeModel &model() { return model_; }
    const EquipmentTreeModel &model() const { return model_; }

    // Adds the nodes of the link's servers (after it has read the servers file) with their current
    // states and follows their state changes; also the nodes of modules the registry already has.
    void attachLink(ServerLink &link);
    // The node of the next server and its connection state (column 4 and the picture).
    void addServerNode(const QString &name);
    void setServerState(int serverIndex, const QString &stateText, bool connected);

    // The order in which the MTX branches take a module's subscriber records: that of the sorted
    // subscriber list, which the subscriber tab keeps; by default, the order of their creation.
    using SubscriberOrder = std::function<std::vector<int>(int moduleIndex)>;
    void setSubscriberOrder(SubscriberOrder order) { subscriber_order_ = std::move(order); }

    // How branches show a line's directory number.
    void setDirectoryNumber(ModuleBranch::DirectoryNumber directoryNumber) { directory_number_ = std::move(directoryNumber); }
    const ModuleBranch::DirectoryNumber &directoryNumber() const { return directory_number_; }

    // The texts and picture of a module's row.
    static QString deviceText(const TModulesCollectionItem &m);   // column 4: machine state(s)
    static QString statusText(const TModulesCollectionItem &m);   // column 5: operation and data state
    static int moduleIcon(const TModulesCollectionItem &m);
    // Where the module's data come from: the saved files, a read from the exchange (with its time)
    // or nowhere yet; the tooltip of its node.
    static QString dataOriginText(const TModulesCollectionItem &m);

    // The node of a module, or null.
    EquipmentTreeModel::Node *moduleNode(int moduleIndex) const;
    // The module of a module node (level 1), or -1.
    int moduleIndexOf(const EquipmentTreeModel::Node *node) const;

public Q_SLOTS:
    // A module was added to the registry: its node under its server's node.
    void AddModuleNode(int moduleIndex);
    // The module's row shows its states anew.
    void UpdateModuleData(int moduleIndex);
    // The rows of the modules whose progress changed show it now (the progress timer's handler).
    void showProgress();
    void updateAllModules();
    // Rebuilds the module's branch in the form of its family: LBR8 modules from their slot types,
    // MTX128 modules by their 128-line form, the other MTX modules by the 32-line form.
    void RebuildModuleBranch(int moduleIndex);
    void RebuildMtx32Branch(int moduleIndex);
    void RebuildMtx128Branch(int moduleIndex);
    void RebuildLbr8Branch(int moduleIndex);
    // A module reported the state of one of its LBR boards (by packet number): the board of its
    // server's rack takes it (1 in service, 2 faulty).
    void setBoardState(int moduleIndex, int packetNumber, int status);

Q_SIGNALS:
    // A module's node was added (a view opens its server's node).
    void moduleNodeAdded(const QModelIndex &moduleNode);
    // Around a rebuild, so that a view can keep an open branch open.
    void branchAboutToBeRebuilt(const QModelIndex &moduleNode);
    void branchRebuilt(const QModelIndex &moduleNode);
    // A board of the server's rack changed its state: the rack drawing is to be repainted.
    void rackChanged(int serverIndex);

private:
    void installBranch(int moduleIndex, ModuleBranch::Branch branch);
    std::vector<int> subscriberOrder(int moduleIndex) const;

    ModuleRegistry &registry_;
    ServerLink *link_ = nullptr;
    EquipmentTreeModel model_;
    static constexpr int kProgressIntervalMs = 100;
    QTimer progress_timer_;
    QSet<int> progress_pending_;   // modules whose progress their rows do not show yet
    ModuleBranch::DirectoryNumber directory_number_;
    SubscriberOrder subscriber_order_;
};
