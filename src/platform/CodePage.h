#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The single-byte code pages of the exchange's world: files and datagrams carry Cyrillic text in
// Windows-1251, the servers' terminal text arrives in DOS 866. Strings live as Unicode in memory and
// are converted here, at the boundary, with the library's converters. Characters that 1251 cannot
// hold become "?".
namespace CodePage {

QString fromCp1251(QByteArrayView bytes);
QByteArray toCp1251(QStringView text);
// The same; exact is cleared when a character had to become "?".
QByteArray toCp1251(QStringView text, bool *exact);
QString fromCp866(QByteArrayView bytes);
QByteArray cp866ToCp1251(QByteArrayView bytes);
char toCp1251Char(QChar c);
QChar fromCp1251Char(char c);

// Case rules of the 1251 repertoire: Latin and Cyrillic letters, Ё/ё included.
QString upper1251(QStringView text);
QString lower1251(QStringView text);
// Latin letters a-z / A-Z only; every other character unchanged.
QString upperLatin(QStringView text);
QString lowerLatin(QStringView text);

} // namespace CodePage
