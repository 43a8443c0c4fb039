/*
 * Appends each reply's n − 6 payload bytes from r[9], cut to what the reply holds and to the
 * 16-bit limit.
 */
#include "TISDNPRI.h"

#include <algorithm>

void TISDNPRI::AddData(const QByteArray &r)
{
    const int n = r.isEmpty() ? 0 : quint8(r[0]);
    if (n <= 15)
        return;
    const int available = qMax(0, int(r.size()) - 9);
    const int take = std::min({n - 6, available, kMaxLength - int(data_.size())});
    if (take > 0)
        data_.append(r.constData() + 9, take);
}
