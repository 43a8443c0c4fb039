/*
 * Builds diagnostics orders from the registry's module and subscriber records. base fills the
 * fields every order shares from the module record. forSubscriber and forBoard add the packet and,
 * for a subscriber, its line within the packet and its directory number. fromTree walks servers,
 * modules, blocks, boards and lines of the tree, making orders for ticked nodes and listing lines
 * that have no subscriber record. registry_ is a reference, so the registry must outlive the
 * builder.
 */
#include "DiagOrderBuilder.h"

#include "EquipmentTreeModel.h"
#include "app/ModuleRegistry.h"

DiagOrderBuilder::DiagOrderBuilder(const ModuleRegistry &registry, ModuleBranch::DirectoryNumber directoryNumber,
                                   ServerName serverName)
    : registry_(registry), directory_number_(std::move(directoryNumber)), server_name_(std::move(serverName))
{
}

bool DiagOrderBuilder::anyTicked(const EquipmentTreeModel &model)
{
    using M = EquipmentTreeModel;
    // Only server nodes are examined, and the comparison ignores case, so "TRUE" also counts.
    for (int s = 0; s < model.serverNodeCount(); ++s) {
        const M::Node *n = model.serverNode(s);
        for (int column : {int(M::ColCheckSet), int(M::ColCheckLine)}) {
            const QString v = n->text[size_t(column)];
            if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.compare(QLatin1String("gray"), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

TDiagOrder DiagOrderBuilder::base(int moduleIndex, int diagType, const QDateTime &execTime) const
{
    const TModulesCollectionItem &m = registry_.module(moduleIndex);
    TDiagOrder o;
    o.ServerNr = m.serverNr;
    // Without the callback, the server is named by its number, e.g. "3".
    o.ServerName = server_name_ ? server_name_(m.serverNr) : QString::number(m.serverNr);
    o.ModuleNr = m.moduleNr;
    o.ModuleName = registry_.moduleName(moduleIndex);
    o.DiagView = 1;
    o.TaskCode = 0;
    o.DiagType = quint8(diagType);
    // A module type of -1 becomes 255, for which DiagCodec::taskCode returns FFh.
    o.ModuleDiagType = quint8(m.diagType);   // -1 is kept as 255
    o.ExecTime = execTime;
    return o;
}

TDiagOrder DiagOrderBuilder::forSubscriber(int position, int diagType, const QDateTime &execTime) const
{
    const TSubscrCollectionItem &r = registry_.subscriber(position);
    TDiagOrder o = base(r.moduleIndex, diagType, execTime);
    o.PacketNr = quint8(r.packetNumber);
    o.LNAinCas = qint16(r.lineBoardType == 1 || r.lineBoardType == 2 ? r.lineNumber % 640 : r.lineNumber % 128);
    // Without the callback the directory number stays empty.
    o.SNA = directory_number_ ? directory_number_(r) : QString();
    return o;
}

TDiagOrder DiagOrderBuilder::forBoard(int moduleIndex, int packet, const QDateTime &execTime) const
{
    TDiagOrder o = base(moduleIndex, 4, execTime);
    o.PacketNr = quint8(packet);
    return o;
}

DiagOrderBuilder::TreeOrders DiagOrderBuilder::fromTree(const EquipmentTreeModel &model, const QDateTime &execTime) const
{
    using M = EquipmentTreeModel;
    TreeOrders out;
    for (int s = 0; s < model.serverNodeCount(); ++s) {
        const M::Node *server = model.serverNode(s);
        for (const auto &moduleNode : server->children) {
            bool numberOk = false;
            const int moduleNr = moduleNode->text[M::ColKey].toInt(&numberOk);
            // The module is looked up by the server's position s and the decimal key. A node with
            // a non-numeric key, or with no registry module, is skipped silently and gets no entry
            // in skipped.
            const int moduleIndex = numberOk ? registry_.findModule(s, moduleNr) : -1;
            if (moduleIndex < 0)
                continue;
            for (const auto &block : moduleNode->children) {
                // A block whose TgNr is not a number gives packet 0.
                const quint8 packet = quint8(block->text[M::ColTgNr].toInt());
                for (const auto &board : block->children) {
                    if (board->icon != M::IconBoard || board->text[M::ColTezType].isEmpty())
                        continue;
                    // A board without line nodes is tested as a whole (kind 4), and only when both
                    // its set box and its set flag are "true".
                    if (board->children.empty()) {
                        if (board->isTrue(M::ColCheckSet) && board->isTrue(M::ColFlagSet)) {
                            TDiagOrder o = base(moduleIndex, 4, execTime);
                            o.PacketNr = packet;
                            out.orders.append(o);
                        }
                        continue;
                    }
                    for (const auto &line : board->children) {
                        const bool set = line->isTrue(M::ColCheckSet) && line->isTrue(M::ColFlagSet);
                        const bool lineTest = line->isTrue(M::ColCheckLine) && line->isTrue(M::ColFlagLine);
                        if (!set && !lineTest)
                            continue;
                        bool hexOk = false;
                        const int n = line->text[M::ColLine].toInt(&hexOk, 16);
                        const int position = hexOk ? registry_.findSubscriber(moduleIndex, n) : -1;
                        if (position < 0) {
                            out.skipped.append({server->text[M::ColName], registry_.moduleName(moduleIndex), n});
                            continue;
                        }
                        // For a line with both boxes ticked, the whole-set order is appended
                        // before the line test.
                        for (int type : {1, 2}) {
                            if ((type == 1 && !set) || (type == 2 && !lineTest))
                                continue;
                            TDiagOrder o = forSubscriber(position, type, execTime);
                            // The packet is that of the block the board sits in.
                            o.PacketNr = packet;
                            out.orders.append(o);
                        }
                    }
                }
            }
        }
    }
    return out;
}
