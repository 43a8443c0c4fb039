/*
 * Test fixture that creates a station directory in a temporary folder and builds an event log,
 * module registry, server link and request exchange on it. Tests write servers.ini and modules.ini
 * first and then call make, which drops any earlier link and builds a fresh set. The fixture
 * connects to the event log once in its constructor. From then on every eventAdded emission is
 * appended to recorded, and has, count and forServer query it.
 */
#pragma once

#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "link/ModuleRequests.h"
#include "link/ServerLink.h"
#include "platform/CodePage.h"
#include "platform/ProgramDir.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

// A station directory with a servers file and a modules file, the event log recording every event,
// the module registry, and the server link and request exchange built on them as the station
// builds them.
struct LinkFixture {
    // The fields mirror the eventAdded arguments, but text is declared before module, so the brace
    // list in the constructor's handler passes them in that order.
    struct Event {
        int level = 0;
        int type = 0;
        int server = -1;
        QString text;
        int module = -1;
    };

    QTemporaryDir dir;
    ProgramDir programDir;
    Settings settings;
    std::unique_ptr<EventLog> events;
    std::unique_ptr<ModuleRegistry> registry;
    std::unique_ptr<ServerLink> link;
    std::unique_ptr<ModuleRequests> requests;
    QList<Event> recorded;

    // dir is declared before programDir, so the temporary folder exists when its path is taken;
    // the single connect here records events from every later make.
    LinkFixture() : programDir(dir.path())
    {
        programDir.ensureDirectories();
        events = std::make_unique<EventLog>(programDir);
        QObject::connect(events.get(), &EventLog::eventAdded,
                         [this](int level, int type, int server, int module, const QString &text) {
                             recorded.append({level, type, server, text, module});
                         });
    }

    ~LinkFixture()
    {
        // Parts are dropped in reverse of how make builds them, each before the objects it was
        // built on.
        requests.reset();
        link.reset();
        registry.reset();
    }

    void writeFile(const QString &name, const QString &text)
    {
        QFile f(programDir.root() + name);
        // Truncate makes a second write replace the file; the text is converted to CP1251 before
        // writing.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(CodePage::toCp1251(text));
    }
    void writeServers(const QString &text) { writeFile(QStringLiteral("servers.ini"), text); }
    void writeModules(const QString &text) { writeFile(QStringLiteral("modules.ini"), text); }

    // A section for a scripted server on loopback with short timers.
    static QString section(const QString &name, quint16 sysPort, const QString &extra = {})
    {
        // The extra text becomes its own line, so an empty extra leaves a blank line at the end of
        // the section.
        return QStringLiteral("[%1]\r\nhost=127.0.0.1\r\nSysSocketPort=%2\r\nTermId=7\r\npwd=secret\r\n"
                              "Timeout=10000\r\nActivityTimeout=600000\r\n%3\r\n")
            .arg(name).arg(sysPort).arg(extra);
    }

    ServerLink &make(ServerLink::Timing timing = {})
    {
        // The old request exchange and link are released before a new registry replaces the one
        // they were built on.
        requests.reset();
        link.reset();
        registry = std::make_unique<ModuleRegistry>(programDir, settings, *events, nullptr);
        // The resolver reads the registry through this, so it always uses the latest make's
        // registry, and it answers false before one exists or for an invalid index.
        events->setModuleResolver([this](int index, int *server, int *module) {
            if (!registry || !registry->isValidIndex(index))
                return false;
            *server = registry->GetModuleServerNr(index);
            *module = registry->GetModuleSubModuleNr(index);
            return true;
        });
        link = std::make_unique<ServerLink>(*events, settings, programDir, timing);
        link->setRegistry(registry.get());
        requests = std::make_unique<ModuleRequests>(*registry, *link, *events);
        return *link;
    }

    // Matches on level, type and text only; server and module are ignored.
    bool has(int level, int type, const QString &text) const
    {
        for (const Event &e : recorded)
            if (e.level == level && e.type == type && e.text == text)
                return true;
        return false;
    }
    int count(const QString &text) const
    {
        // Counts events with exactly this text, whatever their level or server.
        int n = 0;
        for (const Event &e : recorded)
            n += e.text == text;
        return n;
    }
    // The texts recorded for a server, from the first one that starts with `from` on.
    QList<Event> forServer(int server) const
    {
        // Returns every recorded event of that server, in the order the log emitted them.
        QList<Event> out;
        for (const Event &e : recorded)
            if (e.server == server)
                out << e;
        return out;
    }
};
