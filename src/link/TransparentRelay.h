#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QtGlobal>

class ServerLink;

// The one place where relaying to other operator stations plugs into the server link: stations
// that connect through this one as transparent clients. The link calls these hooks; with no relay
// set, open requests of other stations are refused and nothing is forwarded.
class TransparentRelay {
public:
    virtual ~TransparentRelay() = default;

    // A command packet from a server, sent on unchanged to the clients of that server: codes 18,
    // 20, 19, 3, 22, and 17 unless it carries a module frame.
    virtual void forwardFromServer(int serverIndex, const QHostAddress &server, const QByteArray &datagram) = 0;
    // A module answer frame from a server (code 17, kind 0Fh) of the module at this address byte:
    // sent on to the client whose request to that module is in flight, and then true (the answer is
    // not this station's). Module answers go to no other client.
    virtual bool moduleAnswerFromServer(int serverIndex, const QHostAddress &server, quint8 address,
                                        const QByteArray &datagram) = 0;
    // This station closes its connection to a server: its clients are told (command code 3).
    virtual void serverDisconnecting(int serverIndex, const QString &serverHost) = 0;
    // A system open request (code 16 or 17) from another station on a server's system socket.
    // Returns true when the relay answered it itself.
    virtual bool openRequest(int serverIndex, const QHostAddress &station, quint16 stationPort,
                             const QByteArray &datagram) = 0;
    // Whether a system echo request from this address and port is answered: a station joins with an
    // echo before its open request, so echoes are answered while a server is connected here.
    virtual bool answersEcho(const QHostAddress &station, quint16 stationPort) const = 0;

    // Whether a command packet of this code and kind byte goes on to the clients.
    static bool forwarded(quint16 code, quint8 kind)
    {
        switch (code) {
        case 3: case 18: case 19: case 20: case 22:
            return true;
        case 17:
            return (kind & 0x0F) != 0x0F;
        default:
            return false;
        }
    }
};
