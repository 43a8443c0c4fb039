/*
 * Converts between block bytes and the files of the raw window. Text files are parsed line by line
 * into bytes and checked for length, and blocks are turned back into sixteen-digit rows for
 * saving. Intel HEX files go through IntelHexReader and get an 8-byte header built around their
 * data. loadText and importHex read the whole file first and pass only its file name on, so
 * messages name the file without its directory.
 */
#include "IsdnRawText.h"

#include "IntelHexReader.h"
#include "IsdnStrings.h"
#include "TISDNBRI.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <cctype>

namespace {

QString isdnRawFileName(const QString &path) { return QFileInfo(path).fileName(); }

IsdnRawText::Loaded isdnReadWhole(const QString &path, QByteArray *text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QByteArray(), S(isdnText::kFileUnreadable).arg(isdnRawFileName(path), f.errorString())};
    *text = f.readAll();
    return {};
}

} // namespace

IsdnRawText::Loaded IsdnRawText::parseText(const QByteArray &text, const QString &name)
{
    Loaded out;
    // Lines are split on LF only. trimmed then drops a CR and surrounding blanks, and an empty
    // line adds no bytes.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        const auto fail = [&](const QString &why) {
            return Loaded{QByteArray(), S(isdnText::kFileLine).arg(name).arg(n + 1).arg(why)};
        };
        if (line.size() % 2 != 0)
            return fail(S(isdnText::kOddDigits).arg(line.size()));
        for (qsizetype i = 0; i < line.size(); i += 2) {
            // isxdigit lets only hex digit characters reach the conversion, so a byte comes from
            // exactly two hex digits.
            bool ok = std::isxdigit(uchar(line[i])) && std::isxdigit(uchar(line[i + 1]));
            const int v = ok ? line.mid(i, 2).toInt(&ok, 16) : 0;
            if (!ok)
                return fail(S(isdnText::kNotHex).arg(QString::fromLatin1(line.mid(i, 2))).arg(i + 1));
            out.bytes.append(char(v));
        }
        // The length is checked after each line, so an overlong file stops at the first line that
        // passes kMaxLength, and that line is the one named.
        if (out.bytes.size() > TISDNObject::kMaxLength)
            return fail(S(isdnText::kWrongLength).arg(out.bytes.size()).arg(TISDNObject::kMaxLength));
    }
    // A basic-rate block must have the length its header gives.
    if (out.bytes.size() < TISDNObject::kHeaderSize)
        return {QByteArray(), S(isdnText::kFileUnreadable).arg(name, S(isdnText::kWrongLength).arg(out.bytes.size()).arg(TISDNObject::kHeaderSize))};
    // Only a basic-rate block (byte 0 equal to 1) is held to its declared length; other kinds need
    // only the header. For example, bytes 4 and 5 of 10 and 0 demand 88 bytes in all.
    if (quint8(out.bytes[0]) == 1) {
        const int declared = 8 + 8 * (quint8(out.bytes[5]) * 256 + quint8(out.bytes[4]));
        if (out.bytes.size() != declared)
            return {QByteArray(), S(isdnText::kFileUnreadable).arg(name, S(isdnText::kWrongLength).arg(out.bytes.size()).arg(declared))};
    }
    return out;
}

IsdnRawText::Loaded IsdnRawText::loadText(const QString &path)
{
    QByteArray text;
    Loaded read = isdnReadWhole(path, &text);
    if (!read.ok())
        return read;
    return parseText(text, isdnRawFileName(path));
}

QStringList IsdnRawText::rowsOf(const QByteArray &block)
{
    QStringList rows;
    for (qsizetype i = 0; i < block.size(); i += 8)
        rows.append(QString::fromLatin1(block.mid(i, 8).toHex().toUpper()));
    return rows;
}

bool IsdnRawText::saveText(const QString &path, const QStringList &rows, QString *error)
{
    QByteArray bytes;
    for (const QString &r : rows)
        bytes += r.toLatin1() + "\r\n";
    QString why;
    if (SafeFile::write(path, bytes, &why))
        return true;
    if (error)
        *error = S(isdnText::kFileUnwritable).arg(isdnRawFileName(path), why);
    return false;
}

IsdnRawText::Loaded IsdnRawText::blockFromHex(const QByteArray &text, const QString &name, int packetNumber)
{
    // The data may fill at most kMaxLength less the header, so the finished block never exceeds
    // kMaxLength.
    const IntelHexReader::Result hex = IntelHexReader::read(text, TISDNObject::kMaxLength - TISDNObject::kHeaderSize);
    if (!hex.ok())
        return {QByteArray(), S(isdnText::kFileLine).arg(name).arg(hex.errorLine).arg(hex.error)};
    QByteArray block(TISDNObject::kHeaderSize, '\0');
    block += hex.data;
    // Only data of exactly the basic-rate size get a basic-rate header; data of any other size are
    // taken as primary-rate.
    if (block.size() == TISDNBRI::kBlockSize) {
        block[0] = 1;
        block[4] = char(TISDNBRI::kLengthField);
        block[5] = 0;
    } else {
        block[0] = 2;
        block[4] = 0;
        block[5] = 1;
    }
    block[1] = 1;
    // Byte 6 carries the packet number with its top bit set, so packet 5 gives 0x85.
    block[6] = char((packetNumber & 0xFF) | 0x80);
    return {block, QString()};
}

IsdnRawText::Loaded IsdnRawText::importHex(const QString &path, int packetNumber)
{
    QByteArray text;
    Loaded read = isdnReadWhole(path, &text);
    if (!read.ok())
        return read;
    return blockFromHex(text, isdnRawFileName(path), packetNumber);
}
