#pragma once

#include <QByteArray>
#include <QString>

// The check a block passes before it goes to the module: its length, and for a basic-rate block
// every subscriber entry, the occupancy of each board's lines and every digit. Gives the first
// fault as a text that names the field and its byte, or an empty text for a sound block.
class IsdnBlockCheck {
public:
    static QString check(const QByteArray &block);
    static QString checkBri(const QByteArray &block);
};
