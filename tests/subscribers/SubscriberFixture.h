#pragma once

#include "app/StationFixture.h"
#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"

// A station whose registry the test fills by hand: modules with their prefix tables and data state,
// and subscriber lines with the fields a test names.
struct SubscriberFixture : StationFixture {
    explicit SubscriberFixture(const QString &options = {}, const QString &modulesIni = defaultModules())
        : StationFixture(options, modulesIni)
    {
    }

    static QString defaultModules()
    {
        return QStringLiteral("[1:1]\r\nName=Центр\r\n[1:2]\r\nName=Север\r\n[1:3]\r\nName=Юг\r\n[2:1]\r\nName=Центр\r\n"
                              "[1:4]\r\nName=Вокзал\r\nNumValency=3\r\nHndCount=2\r\nBaseAddr=8000\r\n");
    }

    // An MTX module (kind 2) with its data read (data state 1) and its prefix table.
    int addModule(int server, int number, const QStringList &prefixes, int kindCode = 2)
    {
        const int m = modules().AddModule(server, number, kindCode);
        modules().module(m).prefixTable = prefixes;
        modules().module(m).dataState = 1;
        return m;
    }

    struct Line {
        int prefix = 0;
        int tens = 0;
        int category = 0;
        int cls = 0;
        bool equipped = true;
    };
    int addLine(int module, int line, const Line &l)
    {
        const int pos = modules().findOrAddSubscriber(module, line);
        TSubscrCollectionItem &s = modules().subscriber(pos);
        s.prefixIndex = qint16(l.prefix);
        s.tensUnits = qint16(l.tens);
        s.cliCategory = quint8(l.category);
        s.classOfService = qint16(l.cls);
        s.equipped = l.equipped;
        return pos;
    }
    int addLine(int module, int line, int prefix, int tens)
    {
        Line l;
        l.prefix = prefix;
        l.tens = tens;
        return addLine(module, line, l);
    }
    TSubscrCollectionItem &sub(int pos) { return modules().subscriber(pos); }
};
