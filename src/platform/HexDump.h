#pragma once

#include <QByteArrayView>
#include <QString>

// The hex dump of the traffic log: 16 bytes a line, each byte a space and two upper-case digits,
// three spaces for each byte missing from a full line and three more, then the bytes as characters
// (Windows-1251; below 20h a "."), so the character part starts at column 52. Lines are joined by
// CR LF, with no line end after the last.
QString hexDump(QByteArrayView bytes);
