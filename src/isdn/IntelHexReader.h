#pragma once

#include <QByteArray>
#include <QString>

// Reads the data of an Intel HEX file: data records (00) put their bytes at their address, the
// extended segment (02) and extended linear (04) address records move the base, and the end of
// file record (01) ends the reading. Every record's checksum is checked. The first bad line stops
// the reading, and nothing is taken: the result then holds its line number and what is wrong.
class IntelHexReader {
public:
    struct Result {
        QByteArray data;     // from address 0 on; gaps between records are zeros
        int errorLine = 0;   // 1-based; 0 when the file was read whole
        QString error;       // what is wrong with that line
        bool ok() const { return errorLine == 0; }
    };

    // maxBytes: the highest address plus one that the data may reach.
    static Result read(const QByteArray &text, int maxBytes);
};
