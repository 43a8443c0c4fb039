#pragma once

#include "TDiagEntry.h"
#include "TDiagOrder.h"

#include <QByteArray>
#include <QList>
#include <QString>

class DiagResultCodes;

// The byte layout and the fixed tables of diagnostics: the diagnosis command, the task code of
// each kind of test per module diagnostics type, the time a module is given to answer, the
// measuring ranges of the reported values, and the texts that explain a result entry.
namespace DiagCodec {

// Result codes of a module's result frame.
enum ResultCode : quint8 {
    kSetBusy = 0x33,
    kSetAbsent = 0x34,
    kWrongEquipment = 0x35,
    kCapacitance = 0x38,
    kNoAnswer = 0x39,
    kPacketClosed = 0x40,
    kPacketBusy = 0x41,
    kAccepted = 0x42,
    kFinished = 0x90,
    kFailed = 0x91,
    kErrorDetected = 0xA0,
};

inline constexpr int kTypeCount = 9;   // kinds of test 0..8
QString typeName(int diagType);
// A kind read from a file: values outside 1..8 become 0.
quint8 checkedType(int diagType);

// The task code sent for a kind of test to a module of a diagnostics type; FFh outside the table.
quint8 taskCode(int moduleDiagType, int diagType);
// Milliseconds a module is given to report, by the kind of test (its low 7 bits).
int timeoutMs(int diagType);
// B0h 23h 01h, DiagView, TaskCode, PacketNr, LNAinCas low, LNAinCas high.
QByteArray command(const TDiagOrder &order);

// Ends the running diagnosis and stores the entry.
bool isFinalCode(int errorCode);

struct MeasuringRange {
    double multiplier;
    const char *unit;
    const char *limits;
};
// The measuring range of bits 0-3 of Range; null for 11..15.
const MeasuringRange *measuringRange(int range);
// "Допустимые пределы" of the entry's range; empty for an unknown range.
QString limitsText(const TDiagEntry &entry);
// The measured value with its unit: packed decimal when bit 4 of Range is set, negative unless
// bit 5 is; 3 significant digits for diagnostics type 0, the shortest form for types 1 and 2.
QString valueText(const TDiagEntry &entry, int moduleDiagType);

// The description of an entry and whether its limits and value are shown.
struct Description {
    QString text;
    bool showValue = false;
};
Description describe(const TDiagEntry &entry, const DiagResultCodes *codes);

// A result is good when its first entry says the diagnosis finished or the capacitance measured.
enum class Outcome { Ok, Error, NoEntry };
Outcome outcome(const QList<TDiagEntry> &entries);
QString outcomeText(Outcome outcome);

} // namespace DiagCodec
