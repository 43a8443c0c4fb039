/*
 * Turns a raw module request into words an operator can read. words() picks a string from the
 * request's marker, group and operation bytes. describe() then adds the request's own bytes, in
 * spaced uppercase hexadecimal, inside brackets.
 */
#include "RequestNames.h"

#include "Mtx32Codec.h"

namespace RequestNames {

namespace {

// A position past the end reads as -1, so a short request falls through to a more generic name and
// nothing is read beyond the data.
int byteAt(const QByteArray &b, int i) { return i < b.size() ? quint8(b[i]) : -1; }

QString words(const QByteArray &r)
{
    using namespace mtx32;
    const int group = byteAt(r, 1);
    const int op = byteAt(r, 2);
    const int lo = byteAt(r, 4), hi = byteAt(r, 5);
    // Bytes 4 and 5 form a little-endian word: 0x34 then 0x12 gives 0x1234. A missing byte 5
    // counts as zero, and a missing byte 4 makes the word -1.
    const int word = lo < 0 ? -1 : lo | (hi < 0 ? 0 : hi << 8);
    if (byteAt(r, 0) != kRequestMarker)
        return S(kOther);
    switch (group) {
    case kGroupEquipment:
        if (op == 0x01 && word >= 0)
            return S(kBoardPoll).arg(word);
        if (op == 0x07)
            return S(kRelayed);
        break;
    case kGroupData:
        if (op & 0x80)
            return S(kDataWrite);
        if (op == 0x01 && word >= 0)
            return S(kSubscriberRead).arg(QString::number(word, 16).toUpper());
        if (op == 0x03)
            return S(kMemoryRead);
        if (op == 0x05)
            return S(kLineSwap);
        break;
    case kGroupDiagnostics: return S(kDiagnostics);
    case kGroupIsdn: return S(kCharacteristics);
    case kGroupMonitoring: return S(kMonitoring);
    default: break;
    }
    return S(kOther);
}

} // namespace

QString describe(const QByteArray &request)
{
    if (request.isEmpty())
        return {};
    return words(request) + QStringLiteral(" (") + QString::fromLatin1(request.toHex(' ').toUpper()) + u')';
}

} // namespace RequestNames
