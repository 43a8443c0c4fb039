#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// The terminal line built from a received code-17 packet that carries text: the kind byte's high
// four bits choose the prefix, its low four bits the marks; the text arrives in code page 866.
namespace TerminalText {

// The low four bits of the kind byte that mark an alarm line (also written to the error list and
// mailed).
inline constexpr quint8 kAlarm = 0x1;

QString prefix(int serverIndex, quint8 kind, quint8 address);
QString mark(quint8 kind);
QString secondMark(quint8 kind);
// "%s %s %s%s" of prefix, mark, second mark and the text.
QString line(int serverIndex, quint8 kind, quint8 address, const QString &text);
// The data up to its first zero byte (at most 142 bytes), from code page 866.
QString decodeText(QByteArrayView data);
inline bool isAlarm(quint8 kind) { return (kind & 0x0F) == kAlarm; }

} // namespace TerminalText
