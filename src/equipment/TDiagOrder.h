#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One diagnostics order as the operator makes it and as the daily files keep it: which module,
// which line or board, which kind of test and when. The field names are those of the files.
struct TDiagOrder {
    QString ServerName;
    qint32 ServerNr = 0;
    QString ModuleName;
    qint32 ModuleNr = 0;
    quint8 DiagView = 1;        // always 1 for orders made here
    quint8 TaskCode = 0;        // set when the diagnosis is sent
    quint8 PacketNr = 0;        // packet (board group) of the tested line or board
    qint16 LNAinCas = 0;        // line within the packet; 0 for a board test
    QString SNA;                // directory number of the tested line; empty for a board test
    QDateTime ExecTime;
    quint8 DiagType = 0;        // kind of test, 0..8 (see DiagCodec::typeName)
    quint8 ModuleDiagType = 255; // the module's ini "DiagType"; -1 is kept as 255
};
