#pragma once

#include "link/LinkFixture.h"

#include "equipment/EquipmentTree.h"
#include "equipment/EquipmentTreeModel.h"

#include <QTest>
#include <memory>

// A station directory with two servers (none connected at start) and the equipment tree built on
// the real module registry and server link, as the station builds it.
struct EquipmentFixture : LinkFixture {
    using Node = EquipmentTreeModel::Node;
    std::unique_ptr<EquipmentTree> tree;

    // serverExtra0: further keys of the first server's section; demoFiles: files of the demo station
    // copied into the directory first (rack files).
    explicit EquipmentFixture(const QString &serverExtra0 = {}, const QStringList &demoFiles = {})
    {
        const QString demo = qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/demo/");
        for (const QString &name : demoFiles)
            QFile::copy(demo + name, programDir.root() + name);
        writeServers(section(QStringLiteral("АТС-1"), 1, serverExtra0) + section(QStringLiteral("АТС-2"), 2));
        writeModules(QStringLiteral("[0:0]\r\nName=Центр\r\n[0:1]\r\nName=Заречье\r\n[0:4]\r\nName=ЛБР\r\n"
                                    "BaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n[1:0]\r\nName=Северная\r\nMTX128=1\r\n"));
        make();
        tree = std::make_unique<EquipmentTree>(*registry);
        if (link->load() != ServerLink::LoadResult::Ok)
            qFatal("no servers");
        tree->attachLink(*link);
    }
    ~EquipmentFixture() { tree.reset(); }

    EquipmentTreeModel &model() { return tree->model(); }
    Node *server(int i) { return model().serverNode(i); }
    Node *module(int index) { return tree->moduleNode(index); }

    // A subscriber record of a module, with its packet, directory number (prefix 0 of the module's
    // table and tens and units) and line board type.
    TSubscrCollectionItem &line(int moduleIndex, int n, int packet = 0, int tens = 0, int boardType = 0)
    {
        TSubscrCollectionItem &r = registry->subscriber(registry->findOrAddSubscriber(moduleIndex, n));
        r.packetNumber = qint16(packet);
        r.prefixIndex = 0;
        r.tensUnits = qint16(tens);
        r.lineBoardType = quint8(boardType);
        return r;
    }

    // The path of child rows from a node: child(n, {2, 0}) is the first child of the third child.
    static Node *child(Node *n, std::initializer_list<int> rows)
    {
        for (int r : rows) {
            if (!n || r < 0 || size_t(r) >= n->children.size())
                return nullptr;
            n = n->children[size_t(r)].get();
        }
        return n;
    }
    static QString t(const Node *n, int column) { return n ? n->text[size_t(column)] : QStringLiteral("<no node>"); }
};
