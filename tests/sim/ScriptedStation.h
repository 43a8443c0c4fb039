#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

// A station scripted by hand for the simulator's tests: a system socket and a command socket on a
// loopback address, and packets written as literal bytes (never the program's encoder).
class ScriptedStation {
public:
    explicit ScriptedStation(const QHostAddress &address = QHostAddress::LocalHost)
    {
        bound_ = sys_.bind(address, 0) && cmd_.bind(address, 0);
    }

    bool bound() const { return bound_; }
    quint16 sysPort() const { return sys_.localPort(); }
    quint16 cmdPort() const { return cmd_.localPort(); }

    void sendSys(const QByteArray &bytes, quint16 serverSysPort)
    {
        sys_.writeDatagram(bytes, QHostAddress::LocalHost, serverSysPort);
    }
    // To the command socket the server named in its open reply (see open()).
    void sendCmd(const QByteArray &bytes) { cmd_.writeDatagram(bytes, QHostAddress::LocalHost, serverCmdPort); }

    QNetworkDatagram receiveSysDatagram(int timeoutMs = 15000) { return receive(sys_, timeoutMs); }
    QNetworkDatagram receiveCmdDatagram(int timeoutMs = 15000) { return receive(cmd_, timeoutMs); }
    QByteArray receiveSys(int timeoutMs = 15000) { return receiveSysDatagram(timeoutMs).data(); }
    QByteArray receiveCmd(int timeoutMs = 15000) { return receiveCmdDatagram(timeoutMs).data(); }

    quint16 serverCmdPort = 0;

private:
    static QNetworkDatagram receive(QUdpSocket &s, int timeoutMs)
    {
        if (!s.hasPendingDatagrams() && !s.waitForReadyRead(timeoutMs))
            return {};
        return s.receiveDatagram();
    }

    QUdpSocket sys_;
    QUdpSocket cmd_;
    bool bound_ = false;
};

namespace wire {

inline void setLe16(QByteArray &p, int at, quint16 v)
{
    p[at] = char(v & 0xFF);
    p[at + 1] = char(v >> 8);
}

inline void setLe32(QByteArray &p, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[at + i] = char(v >> (8 * i) & 0xFF);
}

inline quint16 le16(const QByteArray &p, int at) { return quint16(quint8(p[at]) | quint8(p[at + 1]) << 8); }
inline quint32 le32(const QByteArray &p, int at) { return quint32(le16(p, at)) | quint32(le16(p, at + 2)) << 16; }
inline quint16 be16(const QByteArray &p, int at) { return quint16(quint8(p[at]) << 8 | quint8(p[at + 1])); }

inline quint32 nowStamp() { return quint32(QDateTime::currentSecsSinceEpoch()); }

// Check value of the password "secret" with the salt "ZELVAR01": reflected CRC-32 of the bytes
// "secretZELVAR01" and one zero byte, without the final inversion: ABC6BC9Eh, low byte first.
inline const char *kSecretCheck = "9ebcc6ab";
// The same for "lantern": ABA4DBC8h.
inline const char *kLanternCheck = "c8dba4ab";

// A system packet: marker, terminal identifier 21h, code, status 0, port (high byte first), check
// value, offset 12 zero, time stamp, then the data.
inline QByteArray systemPacket(quint16 code, quint16 port, const char *checkHex, quint32 timeStamp,
                               const QByteArray &data = {})
{
    QByteArray p = QByteArray::fromHex(QByteArray("1d"     // marker
                                                  "21"     // terminal identifier
                                                  "0000"   // code (set below)
                                                  "0000"   // status
                                                  "0000")  // port, high byte first (set below)
                                       + checkHex          // password check value
                                       + "00000000"        // offset 12
                                         "00000000");      // time stamp (set below)
    setLe16(p, 2, code);
    p[6] = char(port >> 8);
    p[7] = char(port & 0xFF);
    setLe32(p, 16, timeStamp);
    return p + data;
}

// A command packet: marker, terminal identifier 21h, code, status 0, parameter, sequence, eight
// zero bytes, kind byte, address byte, then the data.
inline QByteArray commandPacket(quint16 code, const QByteArray &data = {}, quint8 kind = 0, quint8 address = 0,
                                quint16 param = 0, quint16 sequence = 1)
{
    QByteArray p = QByteArray::fromHex("1d"                 // marker
                                       "21"                 // terminal identifier
                                       "0000"               // code (set below)
                                       "0000"               // status
                                       "0000"               // parameter (set below)
                                       "0000"               // sequence (set below)
                                       "0000000000000000"   // zero
                                       "00"                 // kind byte (set below)
                                       "00");               // address byte (set below)
    setLe16(p, 2, code);
    setLe16(p, 6, param);
    setLe16(p, 8, sequence);
    p[18] = char(kind);
    p[19] = char(address);
    return p + data;
}

} // namespace wire

// Opens a session on the server: open request with the check value of "secret" and the current
// time; on acceptance remembers the server's command port. Returns the reply.
inline QByteArray openSession(ScriptedStation &st, quint16 serverSysPort, quint16 code = 16)
{
    st.sendSys(wire::systemPacket(code, st.cmdPort(), wire::kSecretCheck, wire::nowStamp(), "127.0.0.1"),
               serverSysPort);
    const QByteArray reply = st.receiveSys();
    if (reply.size() >= 20 && (wire::le16(reply, 4) == 0 || wire::le16(reply, 4) == 0x8000))
        st.serverCmdPort = wire::be16(reply, 6);
    return reply;
}
