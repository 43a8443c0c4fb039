#pragma once

#include <QDateTime>
#include <QtGlobal>

// One finding a module reports for a running diagnosis (a result frame), with the time it came.
struct TDiagEntry {
    quint8 DiagView = 0;
    quint8 TaskCode = 0;
    quint8 PacketNr = 0;
    qint16 LNAinCas = 0;
    quint8 ErrorCode = 0;
    quint8 Step = 0;
    quint8 Range = 0;   // bits 0-3 measuring range, bit 4 packed decimal, bit 5 positive
    quint8 Value = 0;   // measured value, raw
    QDateTime ErrTime;

    bool operator==(const TDiagEntry &o) const = default;
};
