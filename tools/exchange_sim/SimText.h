#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

// Texts on the wire: terminal text travels in code page 866, everything else in Windows-1251.
namespace sim {

inline QByteArray toCp866(const QString &text)
{
    QStringEncoder e("IBM866");
    return e.encode(text);
}

inline QByteArray toCp1251(const QString &text)
{
    QStringEncoder e("windows-1251");
    return e.encode(text);
}

inline QString fromCp1251(QByteArrayView bytes)
{
    QStringDecoder d("windows-1251");
    return d.decode(bytes);
}

} // namespace sim
