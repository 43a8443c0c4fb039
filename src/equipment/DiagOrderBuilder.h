#pragma once

#include "ModuleBranch.h"
#include "TDiagOrder.h"

#include <QList>
#include <functional>

class EquipmentTreeModel;
class ModuleRegistry;

// Makes diagnostics orders from what the operator picked: the ticked boxes of the equipment tree,
// or one subscriber line. A line is found by its module and line number among the subscriber
// records, which give its directory number and its line within the packet (modulo 640 for lines
// of 640-line groups, else modulo 128).
class DiagOrderBuilder {
public:
    using ServerName = std::function<QString(int serverNr)>;

    DiagOrderBuilder(const ModuleRegistry &registry, ModuleBranch::DirectoryNumber directoryNumber, ServerName serverName);

    // A ticked line that has no subscriber record: no order can be made for it.
    struct SkippedLine {
        QString server, module;
        int line = 0;
    };
    struct TreeOrders {
        QList<TDiagOrder> orders;
        QList<SkippedLine> skipped;
    };

    // Any server node with "true" or "gray" in one of its two check-box columns.
    static bool anyTicked(const EquipmentTreeModel &model);
    // For every board (green board icon, a board type code) of every module: a whole-set test
    // (kind 1) of each line whose whole-set box and flag are "true", a line test (kind 2) of each
    // line whose line box and flag are, and for a board without lines a board test (kind 4).
    TreeOrders fromTree(const EquipmentTreeModel &model, const QDateTime &execTime) const;
    // The order of one kind of test for the subscriber record at position.
    TDiagOrder forSubscriber(int position, int diagType, const QDateTime &execTime) const;
    // The order of a board test of the IK/VK table's module.
    TDiagOrder forBoard(int moduleIndex, int packet, const QDateTime &execTime) const;

private:
    TDiagOrder base(int moduleIndex, int diagType, const QDateTime &execTime) const;

    const ModuleRegistry &registry_;
    ModuleBranch::DirectoryNumber directory_number_;
    ServerName server_name_;
};
