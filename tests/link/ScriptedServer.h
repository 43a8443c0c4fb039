/*
 * Records and answers the station's UDP traffic from two loopback sockets on system-chosen ports.
 * readSystem learns the station's address and system port from any decoded system datagram, and
 * its command port from an open request. sendCmd, sendRawCmd and the answers all use those learned
 * values, so command packets reach the station only after it has sent an open request. The public
 * flags switch answers off or shape refusals, and the Rx and Raw lists keep what arrived for the
 * tests to inspect.
 */
#pragma once

#include "link/PacketCodec.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

// A control server scripted for the link's unit tests: a system socket and a command socket on
// loopback that record what the station sends and, unless told otherwise, answer the handshake
// (system echo, open request with the command socket's port, command echo, configuration request
// with a status report, log request with its confirmation).
class ScriptedServer : public QObject {
public:
    explicit ScriptedServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        // Port 0 lets the system pick a free port; sysPort and cmdPort report the result.
        sys.bind(address, 0);
        cmd.bind(address, 0);
        connect(&sys, &QUdpSocket::readyRead, this, [this] { readSystem(); });
        connect(&cmd, &QUdpSocket::readyRead, this, [this] { readCommand(); });
    }

    quint16 sysPort() const { return sys.localPort(); }
    quint16 cmdPort() const { return cmd.localPort(); }

    // Sends a command packet to the station's command socket (from the command socket).
    void sendCmd(quint16 code, quint16 status, const QByteArray &data, quint8 kind = 0, quint8 address = 0x80,
                 quint16 param = 0)
    {
        lnk::CommandPacket p;
        p.termId = 7;
        p.code = code;
        p.status = status;
        p.param = param;
        // Pre-increment, so the first packet sent carries sequence 1.
        p.seq = ++seq;
        p.kind = kind;
        p.address = address;
        p.data = data;
        sendRawCmd(lnk::encodeCommandPacket(p));
    }
    // stationCmdPort stays 0 until an open request has been seen.
    void sendRawCmd(const QByteArray &datagram) { cmd.writeDatagram(datagram, station, stationCmdPort); }
    void sendRawSys(const QByteArray &datagram) { sys.writeDatagram(datagram, station, stationSysPort); }

    int sysCount(quint16 code) const
    {
        int n = 0;
        for (const auto &p : sysRx)
            n += p.code == code;
        return n;
    }
    int cmdCount(quint16 code, const QByteArray &text = {}) const
    {
        int n = 0;
        for (const auto &p : cmdRx)
            n += p.code == code && (text.isEmpty() || lnk::textUpToZero(p.data) == text);
        return n;
    }
    const lnk::SystemPacket *lastSys(quint16 code) const
    {
        // Searches from the newest packet. The pointer points into sysRx and may not survive the
        // next append to it.
        for (auto it = sysRx.crbegin(); it != sysRx.crend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
    const lnk::CommandPacket *lastCmd(quint16 code) const
    {
        for (auto it = cmdRx.crbegin(); it != cmdRx.crend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }

    QUdpSocket sys, cmd;
    QList<lnk::SystemPacket> sysRx;
    QList<QByteArray> sysRaw;
    QList<lnk::CommandPacket> cmdRx;
    QList<QByteArray> cmdRaw;
    QHostAddress station;
    quint16 stationSysPort = 0;
    quint16 stationCmdPort = 0;
    quint16 seq = 0;

    // Behaviour.
    bool answerSysEcho = true;
    bool answerOpen = true;
    bool answerCmdEcho = true;
    bool answerRoutineEcho = true;
    bool answerConfig = true;
    quint16 openStatus = 0;          // 0: accept; any other value is sent as the status word
    quint32 holderAddress = 0;       // status 19: the station that holds the server
    quint16 holderPort = 0;
    quint32 answerTimeStamp = 0;     // time stamp of the answers
    QByteArray statusText;           // data of a refusal
    QByteArray configReport = QByteArray::fromHex("0008080400000804");

private:
    void readSystem()
    {
        while (sys.hasPendingDatagrams()) {
            const QNetworkDatagram dg = sys.receiveDatagram();
            lnk::SystemPacket p;
            // Undecodable datagrams are dropped before anything is recorded, so sysRaw and sysRx
            // stay index-aligned.
            if (!lnk::decodeSystemPacket(dg.data(), &p).ok())
                continue;
            sysRaw << dg.data();
            sysRx << p;
            // Every decoded datagram refreshes the station's address, reduced to IPv4, and its
            // system port, including ones that get no answer.
            station = QHostAddress(dg.senderAddress().toIPv4Address());
            stationSysPort = quint16(dg.senderPort());
            if (p.code == lnk::Sys::EchoRequest && answerSysEcho) {
                answerSys(lnk::Sys::EchoReply, 0, 0, 0, lnk::textUpToZero(p.data));
            } else if ((p.code == lnk::Sys::Open || p.code == lnk::Sys::OpenForced) && answerOpen) {
                // The open request's port field names the station's command socket. It is stored
                // even when the answer is a refusal.
                stationCmdPort = p.port;
                if (openStatus == 0)
                    answerSys(p.code, 0, cmd.localPort(), 0, {});
                else
                    answerSys(p.code, openStatus, holderPort, holderAddress, statusText);
            }
        }
    }
    void answerSys(quint16 code, quint16 status, quint16 port, quint32 address, const QByteArray &data)
    {
        lnk::SystemPacket a;
        a.termId = 7;
        a.code = code;
        a.status = status;
        a.port = port;
        a.address = address;
        a.timeStamp = answerTimeStamp;
        a.data = data;
        sys.writeDatagram(lnk::encodeSystemPacket(a), station, stationSysPort);
    }
    void readCommand()
    {
        while (cmd.hasPendingDatagrams()) {
            const QNetworkDatagram dg = cmd.receiveDatagram();
            lnk::CommandPacket p;
            if (!lnk::decodeCommandPacket(dg.data(), &p).ok())
                continue;
            cmdRaw << dg.data();
            cmdRx << p;
            const QByteArray text = lnk::textUpToZero(p.data);
            if (p.code == lnk::Cmd::EchoRequest) {
                // Routine echoes are told apart by their text prefix, so each kind can be silenced
                // on its own.
                const bool routine = text.startsWith("Routine");
                if (routine ? answerRoutineEcho : answerCmdEcho)
                    sendCmd(lnk::Cmd::EchoReply, 0, text, 0, 0);
            } else if (p.code == lnk::Cmd::Configuration && answerConfig) {
                // The answer carries configReport as its data, read by the station as the status
                // report.
                sendCmd(lnk::Cmd::Configuration, 0, configReport);
            } else if (p.code == lnk::Cmd::Log) {
                // Log requests are always confirmed, with status 8000h when the parameter is 1 and
                // 0 otherwise.
                sendCmd(lnk::Cmd::Log, p.param == 1 ? 0x8000 : 0, {});
            }
        }
    }
};
