#pragma once

#include "access/PasswordFile.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A station directory with its zelvar.ini and zelvar.psw, the station built on it and its main
// window, as the program builds them at start-up (before the login).
struct StationHome {
    QTemporaryDir dir;
    std::unique_ptr<Station> station;
    std::unique_ptr<TMainForm> form;

    QString psw() const { return dir.filePath(QStringLiteral("zelvar.psw")); }

    // options: lines of [Options], CR LF separated; records: the users (none: no password file).
    // show: the window is shown as after a login; false leaves it to the start-up login.
    bool start(const QString &options, const QList<UserRecord> &records, bool writePsw = true, bool show = true)
    {
        QFile ini(dir.filePath(QStringLiteral("zelvar.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write("[Options]\r\n" + CodePage::toCp1251(options) + "\r\n");
        ini.close();
        if (writePsw && !PasswordFile::write(psw(), records))
            return false;
        station = std::make_unique<Station>(ProgramDir(dir.path()));
        station->createDataModule();
        if (station->initialize() != Station::StartResult::Ok)
            return false;
        form = std::make_unique<TMainForm>(*station);
        if (show)
            form->show();
        return true;
    }

    // The lines of the operator log, texts only (time and date cut off).
    QStringList opLog() const
    {
        QFile f(station->opLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        for (const QString &line : CodePage::fromCp1251(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            texts << line.section(u'/', 2);
        return texts;
    }
};
