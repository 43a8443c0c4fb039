/*
 * Builds a temporary program directory with a modules.ini in CP1251, an event log, a registry with
 * four modules and a diagnostics manager on it whose sender is replaced, so each command lands in
 * sent instead of leaving the process. Every event text is collected in eventTexts. order makes a
 * TDiagOrder from plain numbers, and report hands a result for the head of the diagnostics list
 * back through ProcessResult, so tests drive the manager with no link at all.
 */
#pragma once

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "equipment/TDiagManager.h"
#include "events/EventLog.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ProgramDir.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

// A registry with three MTX modules of diagnostics types 0, 1 and 2 and an LBR8 module, and the
// manager on it with every command it sends captured.
struct DiagFixture {
    QTemporaryDir dir;
    // dir has to be declared before programDir: members are initialised in declaration order and
    // programDir reads dir.path().
    ProgramDir programDir{dir.path()};
    Settings settings;
    // Held by pointer so the constructor body can build them in order after modules.ini is
    // written.
    std::unique_ptr<EventLog> events;
    std::unique_ptr<ModuleRegistry> registry;
    std::unique_ptr<TDiagManager> manager;
    // Each pair is the index and the command bytes given to the sender, in the order they were
    // sent.
    QList<QPair<int, QByteArray>> sent;
    QStringList eventTexts;

    DiagFixture()
    {
        programDir.ensureDirectories();
        // The ini is written before the registry is built on this directory.
        QFile f(programDir.root() + QStringLiteral("modules.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(CodePage::toCp1251(QStringLiteral("[0:1]\r\nName=Центр\r\nDiagType=0\r\n[0:2]\r\nName=Южная\r\nDiagType=1\r\n"
                                                  "[1:3]\r\nName=Северная\r\nDiagType=2\r\n[0:4]\r\nName=ЛБР\r\nDiagType=0\r\n")));
        f.close();
        events = std::make_unique<EventLog>(programDir);
        QObject::connect(events.get(), &EventLog::eventAdded,
                         [this](int, int, int, int, const QString &text) { eventTexts << text; });
        registry = std::make_unique<ModuleRegistry>(programDir, settings, *events, nullptr);
        // The first two arguments match the sections [0:1], [0:2], [1:3] and [0:4] of modules.ini.
        registry->AddModule(0, 1, 2);
        registry->AddModule(0, 2, 2);
        registry->AddModule(1, 3, 2);
        registry->AddModule(0, 4, 4);
        manager = std::make_unique<TDiagManager>(*registry, events.get());
        manager->setSender([this](int index, const QByteArray &command) { sent.append({index, command}); });
    }
    ~DiagFixture()
    {
        // The manager is built on *registry, so it is destroyed first.
        manager.reset();
        registry.reset();
    }

    static TDiagOrder order(int server, int module, int type, int packet, int line, const QDateTime &when)
    {
        TDiagOrder o;
        // Servers are named from 1: server 0 gives "АТС-1".
        o.ServerName = QStringLiteral("АТС-%1").arg(server + 1);
        o.ServerNr = server;
        o.ModuleName = QStringLiteral("%1 - модуль").arg(module);
        o.ModuleNr = module;
        o.PacketNr = quint8(packet);
        o.LNAinCas = qint16(line);
        o.SNA = line ? QStringLiteral("21%1").arg(line, 3, 10, QLatin1Char('0')) : QString();
        o.DiagType = quint8(type);
        o.ModuleDiagType = 0;
        o.ExecTime = when;
        return o;
    }
    // The head's report as the module data analysis hands it over.
    void report(int code, int step = 0, int range = 0, int value = 0, int diagType = 0)
    {
        // Needs an item at index 0 of the diagnostics list, so an order must have been moved there
        // first (tests call orderTimerFired for that).
        const TDiagItem &h = manager->diag(0);
        TDiagEntry e;
        e.DiagView = h.order.DiagView;
        e.TaskCode = h.order.TaskCode;
        e.PacketNr = h.order.PacketNr;
        e.LNAinCas = h.order.LNAinCas;
        // The code, step, range and value are narrowed to quint8; numbers above 255 wrap.
        e.ErrorCode = quint8(code);
        e.Step = quint8(step);
        e.Range = quint8(range);
        e.Value = quint8(value);
        manager->ProcessResult(e, diagType, h.order.ServerNr, h.order.ModuleNr);
    }
};
