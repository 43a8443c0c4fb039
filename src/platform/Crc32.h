#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The reflected CRC-32 of IEEE 802.3 (polynomial EDB88320h), register starting at FFFFFFFFh and
// without the final inversion: the link's password check value is the register after the last byte.
// Zero bytes give FFFFFFFFh.
quint32 crc32NoFinalXor(QByteArrayView bytes);
