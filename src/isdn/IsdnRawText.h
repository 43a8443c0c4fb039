#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The files of the raw window. A raw text file holds a block as hexadecimal text, eight bytes
// (sixteen digits) to a line; an Intel HEX file holds the block without its 8-byte header, whose
// fields the import then sets. A file that cannot be read whole gives an error naming the file,
// the line and the fault, and no bytes.
class IsdnRawText {
public:
    struct Loaded {
        QByteArray bytes;
        QString error;       // empty when the file was taken
        bool ok() const { return error.isEmpty(); }
    };

    // Reads a raw text file: each line's digits in pairs, one byte each.
    static Loaded loadText(const QString &path);
    static Loaded parseText(const QByteArray &text, const QString &name);
    // Writes one line per row, as given (the digits of the raw grid's row).
    static bool saveText(const QString &path, const QStringList &rows, QString *error);
    // The rows of a block as the raw view shows them: sixteen uppercase digits per eight bytes.
    static QStringList rowsOf(const QByteArray &block);

    // Reads an Intel HEX file and makes a block of it for the given packet: a basic-rate block
    // when its data are the 1328 bytes that follow a basic-rate header, else a primary-rate one.
    static Loaded importHex(const QString &path, int packetNumber);
    static Loaded blockFromHex(const QByteArray &text, const QString &name, int packetNumber);
};
