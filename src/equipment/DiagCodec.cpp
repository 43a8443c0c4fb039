/*
 * Encodes the eight-byte diagnosis command and turns the codes of orders and result entries into
 * task codes, reply times, scaled values, limits, descriptions and an outcome. Values taken from
 * entries are masked or range-checked before they index a fixed table. An out-of-range kind, range
 * or module type therefore falls back to kind 0, FFh, a null range or a bare number. describe
 * consults the optional result-code table only for codes outside its own fixed list.
 */
#include "DiagCodec.h"

#include "DiagResultCodes.h"
#include "DiagnosticsStrings.h"

#include <QLocale>

namespace DiagCodec {

QString typeName(int diagType)
{
    // checkedType keeps the index within the nine names, so kind 9 or -1 is named as kind 0.
    return S(diagnostics::kTypeNames[checkedType(diagType)]);
}

quint8 checkedType(int diagType)
{
    return diagType >= 1 && diagType <= 8 ? quint8(diagType) : 0;
}

quint8 taskCode(int moduleDiagType, int diagType)
{
    // Rows: kind of test 0..8; columns: diagnostics type 0, 1, 2.
    static constexpr quint8 kDiagTaskCodes[kTypeCount][3] = {
        {0xFF, 0xFF, 0xFF}, {0x01, 0x01, 0x41}, {0x04, 0x04, 0x48}, {0x14, 0x14, 0x48}, {0x00, 0x00, 0x40},
        {0x4C, 0x4C, 0x4C}, {0x4D, 0x4D, 0x4D}, {0x42, 0x42, 0x42}, {0x43, 0x43, 0x43}};
    // This also catches module type 255, which the order builder stores for a type of -1.
    if (moduleDiagType < 0 || moduleDiagType > 2 || diagType < 0 || diagType >= kTypeCount)
        return 0xFF;
    return kDiagTaskCodes[diagType][moduleDiagType];
}

int timeoutMs(int diagType)
{
    // Only the low seven bits pick the time, so 0x81 is timed as kind 1 (50000 ms), and kinds 9 to
    // 127 get 60000 ms.
    switch (diagType & 0x7F) {
    case 0: return 10000;
    case 1: case 3: case 5: case 6: case 7: case 8: return 50000;
    case 2: case 4: return 20000;
    default: return 60000;
    }
}

QByteArray command(const TDiagOrder &order)
{
    QByteArray c;
    c.reserve(8);
    c.append(char(0xB0)).append(char(0x23)).append(char(0x01));
    c.append(char(order.DiagView)).append(char(order.TaskCode)).append(char(order.PacketNr));
    // LNAinCas goes out low byte first: 300 (012Ch) ends the command with 2Ch, 01h.
    c.append(char(quint16(order.LNAinCas) & 0xFF)).append(char(quint16(order.LNAinCas) >> 8));
    return c;
}

bool isFinalCode(int errorCode)
{
    switch (errorCode) {
    case kSetBusy: case kSetAbsent: case kWrongEquipment: case kCapacitance: case kNoAnswer:
    case kPacketClosed: case kPacketBusy: case kFinished: case kFailed:
        return true;
    default:
        return false;
    }
}

const MeasuringRange *measuringRange(int range)
{
    static constexpr MeasuringRange kDiagRanges[] = {
        {0.02, "V", "0.02-5.12 V/ed"}, {0.3, "V", "0.3-76.8 V/ed"},  {0.3, "Db", "0.3-76.8 Db/ed"},
        {0.025, "V", "0.025-5.12 V/ed"}, {0.5, "V", "0.5-128 V/ed"}, {1, "kOm", "0-99 kOm"},
        {0.1, "kOm", "0-9.9 kOm"},     {10, "Om", "0-99 Om"},        {0.1, "mkF", "0-9.9 mkF"},
        {0.05, "mkF", "0.05-12.75 mkF"}, {0.1, "mkF", "0-9.9"}};
    // Only bits 0-3 choose the range, because bits 4 and 5 are the packed-decimal and sign flags
    // read by valueText. Ranges 11 to 15 have no entry.
    const int r = range & 0x0F;
    return r < int(std::size(kDiagRanges)) ? &kDiagRanges[r] : nullptr;
}

QString limitsText(const TDiagEntry &entry)
{
    const MeasuringRange *r = measuringRange(entry.Range);
    return r ? QString::fromLatin1(r->limits) : QString();
}

QString valueText(const TDiagEntry &entry, int moduleDiagType)
{
    int raw = entry.Value;
    // In packed decimal the high nibble is tens, so a Value of 25h reads as 25.
    if (entry.Range & 0x10)
        raw = (raw >> 4) * 10 + (raw & 0x0F);
    // Example: Range 31h has bits 4 and 5 set and range 1 (0.3, V), so Value 25h gives 25 × 0.3 =
    // "7.5V" for type 0. With bit 5 clear the result would be "-7.5V".
    if (!(entry.Range & 0x20))
        raw = -raw;
    const MeasuringRange *r = measuringRange(entry.Range);
    if (!r)
        return QString::number(raw);
    const double v = raw * r->multiplier;
    const QString number = moduleDiagType == 1 || moduleDiagType == 2 ? QString::number(v, 'g', 15)
                                                                      : QString::number(v, 'g', 3);
    return number + QLatin1String(r->unit);
}

Description describe(const TDiagEntry &entry, const DiagResultCodes *codes)
{
    switch (entry.ErrorCode) {
    case kSetBusy: return {S(diagnostics::kSetBusy), false};
    case kSetAbsent: return {S(diagnostics::kSetAbsent), false};
    case kWrongEquipment: return {S(diagnostics::kWrongEquipment), false};
    case kCapacitance: return {S(diagnostics::kCapacitance), true};
    case kNoAnswer: return {S(diagnostics::kNoAnswer), false};
    case kPacketClosed: return {S(diagnostics::kPacketClosed), false};
    case kPacketBusy: return {S(diagnostics::kPacketBusy), false};
    case kFinished: return {S(diagnostics::kFinished), false};
    case kFailed: return {S(diagnostics::kFailed), false};
    default: break;
    }
    // Codes outside the switch, kAccepted and kErrorDetected among them, are explained by the
    // table row for the entry's task and step. With no table or no row, the fallback text below is
    // used and the value is shown.
    if (codes)
        if (const DiagResultCodes::Row *row = codes->find(entry.TaskCode, entry.Step))
            return {row->forPeople, row->showValue};
    // Produces uppercase hex padded to two digits, so 10 becomes "0A"; values above FFh keep all
    // their digits.
    const auto hex2 = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    return {S(diagnostics::kNotFound) + S(diagnostics::kTaskCode) + hex2(entry.TaskCode) + S(diagnostics::kStep)
                + hex2(entry.Step) + QLatin1String(" (dec ") + QString::number(entry.Step) + u')',
            true};
}

Outcome outcome(const QList<TDiagEntry> &entries)
{
    if (entries.isEmpty())
        return Outcome::NoEntry;
    // Only the first entry decides; later entries, even failures, do not change the outcome.
    const int code = entries.first().ErrorCode;
    return code == kFinished || code == kCapacitance ? Outcome::Ok : Outcome::Error;
}

QString outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok: return S(diagnostics::kOutcomeOk);
    case Outcome::Error: return S(diagnostics::kOutcomeError);
    case Outcome::NoEntry: break;
    }
    return S(diagnostics::kOutcomeNoEntry);
}

} // namespace DiagCodec
