#pragma once

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A station in a temporary directory: zelvar.ini and modules.ini as the test writes them, started
// as the program starts it, with the real event log and module registry.
struct StationFixture {
    QTemporaryDir dir;
    std::unique_ptr<Station> station;
    // Every event text of the runs so far, whole (the table cuts them to 100 characters).
    QStringList told;

    explicit StationFixture(const QString &options = {}, const QString &modulesIni = {})
    {
        writeFile(QStringLiteral("zelvar.ini"), QStringLiteral("[Options]\r\n") + options);
        if (!modulesIni.isNull())
            writeFile(QStringLiteral("modules.ini"), modulesIni);
        start();
    }

    void start()
    {
        station = std::make_unique<Station>(ProgramDir(dir.path()));
        station->createDataModule();
        QObject::connect(&station->events(), &EventLog::eventAdded,
                         [this](int, int, int, int, const QString &text) { told << text; });
        QVERIFY(station->initialize() == Station::StartResult::Ok);
    }

    // Closes the station and starts a new one on the same directory (the next run).
    void restart()
    {
        station->close();
        station.reset();
        start();
    }

    void writeFile(const QString &name, const QString &text) { writeBytes(name, CodePage::toCp1251(text)); }
    void writeBytes(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readBytes(const QString &name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ModuleRegistry &modules() { return station->modules(); }
    EventLog &events() { return station->events(); }
    // Messages of the event table (operator-level events), oldest first.
    QStringList eventMessages()
    {
        QStringList out;
        for (int i = 0; i < events().count(); ++i)
            out << events().at(i).message;
        return out;
    }
};
