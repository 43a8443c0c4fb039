#pragma once

#include <QByteArray>

// Literal basic-rate blocks for the tests, laid out byte by byte as the module keeps them (not
// through the program's model): subscriber i active on board i / 16, line i % 16 when active is
// set for it, services from a pattern, digits 4,5,6,7 / 8 / 9, seven digits, АОН 1,2,3,4.
namespace isdntest {

// The block with its checksum brought up to date (the sum of bytes 8 .. length - 3, at 2-3 and at
// the end).
inline QByteArray withChecksum(QByteArray b)
{
    quint32 sum = 0;
    for (int i = 8; i < b.size() - 2; ++i)
        sum += quint8(b[i]);
    b[2] = char(sum & 0xFF);
    b[3] = char(sum >> 8 & 0xFF);
    b[b.size() - 2] = b[2];
    b[b.size() - 1] = b[3];
    return b;
}

inline QByteArray briBlock(int packet = 5, bool everyoneActive = true)
{
    QByteArray b(1336, '\0');
    b[0] = 1;
    b[1] = 3;
    b[4] = char(0xA6);
    b[5] = 0;
    b[6] = char(0x80 | packet);
    for (int i = 0; i < 200; ++i) {
        const bool active = everyoneActive || i % 3 == 0;
        b[8 + 2 * i] = char((active ? 1 : 0) | (i % 7 == 0 ? 0x80 : 0));
        b[9 + 2 * i] = char((i / 16) << 4 | (i % 16));
        b[408 + 4 * i] = char(i % 64);                          // CF1..CD
        b[409 + 4 * i] = 0;
        b[410 + 4 * i] = char((i % 4) | ((i / 4) % 3) << 2 | (i % 5 == 0 ? 0x10 : 0) | (i % 6 == 0 ? 0x20 : 0)
                              | (i % 11 == 0 ? 0x80 : 0));
        b[411 + 4 * i] = 1;
    }
    const char thousands[] = {'4', '5', '6', '7'};
    for (int k = 0; k < 4; ++k)
        b[1224 + k] = thousands[k];
    b[1228] = '8';
    b[1229] = '9';
    b[1231] = 7;
    const char aon[] = {'1', '2', '3', '4'};
    for (int k = 0; k < 4; ++k)
        b[1240 + k] = aon[k];
    return withChecksum(b);
}

// An Intel HEX text of the given bytes from address 0, 16 bytes a record, with its end record.
inline QByteArray intelHex(const QByteArray &data, int perRecord = 16)
{
    QByteArray out;
    for (int at = 0; at < data.size(); at += perRecord) {
        const QByteArray chunk = data.mid(at, perRecord);
        QByteArray rec;
        rec.append(char(chunk.size())).append(char(at >> 8)).append(char(at & 0xFF)).append('\0').append(chunk);
        int sum = 0;
        for (char c : rec)
            sum += quint8(c);
        rec.append(char((0x100 - (sum & 0xFF)) & 0xFF));
        out += ':' + rec.toHex().toUpper() + "\r\n";
    }
    out += ":00000001FF\r\n";
    return out;
}

} // namespace isdntest
