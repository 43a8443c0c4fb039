/*
 * A 256-entry table built at compile time holds, for each byte value, the register after eight
 * shift steps. The checksum then costs one lookup per byte and returns the register without the
 * final inversion.
 */
#include "Crc32.h"

#include <array>

namespace {
constexpr std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto kTable = makeTable();
} // namespace

quint32 crc32NoFinalXor(QByteArrayView bytes)
{
    quint32 r = 0xFFFFFFFFu;
    for (const char b : bytes)
        r = kTable[(r ^ quint8(b)) & 0xFF] ^ (r >> 8);
    return r;
}
