#pragma once

#include "app/StationFixture.h"
#include "platform/Bytes.h"
#include "protocol/Mtx32Codec.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "subscribers/CrossJournal.h"

#include <QMap>

// The module end of a write, written from the module's record layouts: subscriber lines with the
// fields the write commands change (the number count in bits 7..9 of the state word and SOVA in
// bit 9, the count's top bit, as the module keeps them), the class words, and line swaps that it
// can refuse a given number of times. Reads and writes are answered with the line's record.
struct FakeMtx32 {
    struct Line {
        int prefix = 0;        // 0..31
        int tens = 0;          // 0..127
        int cli = 0;
        int klass = 0;         // 0..7 standard, 8..23 extended
        int bans = 0;          // bit 0 long distance, bit 1 local, bit 2 departmental
        int type = 0;
        int count = 0;         // bits 7..9 of the state word; bit 9 is SOVA
        bool equipped = true;
    };
    QMap<int, Line> lines;
    quint16 standard[8] = {};
    quint16 extended[16][2] = {};
    int refuseSwaps = 0;
    int refuseClasses = 0;     // class writes answered with the words kept
    QList<QByteArray> received;

    static QByteArray frame(const QByteArray &body) { return QByteArray(1, char(body.size() - 2)) + body; }

    QByteArray record(int n) const
    {
        const Line l = lines.value(n);
        QByteArray rec(24, '\0');                  // r[7..1E]
        auto put = [&rec](int r, quint8 v) { rec[r - 7] = char(v); };
        put(0x11, quint8((l.prefix & 1) << 7 | (l.tens & 0x7F)));
        put(0x12, quint8((l.prefix >> 1) & 0x0F));
        quint16 state = quint16((l.bans & 7) | (l.count & 7) << 7 | (l.type & 0x0F) << 12);
        if (l.klass >= 8) {
            state |= quint16((l.klass - 8) << 3);
            put(0x16, 0x80);
        } else {
            put(0x16, quint8(l.klass << 4));
        }
        put(0x13, quint8(state));
        put(0x14, quint8(state >> 8));
        if (!l.equipped) {
            put(0x15, 0xFF);
            put(0x16, 0xFF);
        }
        put(0x1A, quint8(l.cli << 4));
        return rec;
    }

    QByteArray answer(const QByteArray &request)
    {
        received.append(request);
        const quint8 op = quint8(request[2]);
        QByteArray body = request;
        if (op == 0x01 || op == 0x81) {
            const int n = getLe16(request, 4);
            if (op == 0x81) {
                Line &l = lines[n];
                const int v = quint8(request[3]) & 0x0F;
                switch (quint8(request[3]) >> 4) {
                case 0: l.bans = v & 7; break;
                case 1: l.equipped = v == 0; break;
                case 2: l.klass = 8 + v; break;
                case 3: l.klass = v & 7; break;
                case 4: l.cli = v; break;
                case 5: l.count = v & 7; break;
                case 6: l.count = (l.count & 3) | (v & 1) << 2; break;
                case 7: l.type = v; break;
                }
            }
            body += record(n);
        } else if (op == 0x05) {
            const int a = getLe16(request, 4);
            const int b = getLe16(request, 6);
            if (refuseSwaps > 0) {
                --refuseSwaps;
                body += QByteArray::fromHex("0000");
            } else {
                std::swap(lines[a].prefix, lines[b].prefix);
                std::swap(lines[a].tens, lines[b].tens);
                body += QByteArray::fromHex("0100");
            }
        } else if (op == 0x84 || op == 0x04) {
            const int k = quint8(request[4]);
            const bool std = quint8(request[3]) == 0x03;
            if (op == 0x84 && refuseClasses > 0) {
                --refuseClasses;
            } else if (op == 0x84) {
                if (std)
                    standard[k] = getLe16(request, 6);
                else {
                    extended[k][0] = getLe16(request, 6);
                    extended[k][1] = getLe16(request, 8);
                }
            }
            body = request.left(6) + QByteArray(2, '\0');
            ByteWriter w;
            w.le16(std ? standard[k] : extended[k][0]).le16(std ? 0 : extended[k][1]);
            body += w.take();
        }
        return frame(body);
    }
};

// A station with one MTX module (server 0, module 1, both machines in RUN) read from a FakeMtx32
// through the real reader: the reader and the writer send into a list that the test answers.
struct WriterFixture : StationFixture {
    QList<QPair<int, QByteArray>> sent;
    FakeMtx32 peer;
    int index = -1;

    explicit WriterFixture(const QString &options = {}) : StationFixture(options, QStringLiteral("[0:1]\r\nName=Центр\r\n[0:2]\r\nName=Север\r\n"))
    {
        auto sender = [this](int i, const QByteArray &request) {
            TModulesCollectionItem &m = modules().module(i);
            m.currentRequest = request;
            m.awaitingReply = true;
            sent.append({i, request});
        };
        reader().setRequestSender(sender);
        writer().setRequestSender(sender);
        index = modules().AddModule(0, 1, 2);
        TModulesCollectionItem &m = modules().module(index);
        m.mainState = 0;
        m.reserveState = 0;
        m.dataState = 1;
        m.prefixTable = QStringList{QStringLiteral("23456"), QStringLiteral("23457"), QStringLiteral("55512")};
        while (m.prefixTable.size() < TModulesCollectionItem::kPrefixCount)
            m.prefixTable.append(QStringLiteral("00000"));
    }

    Mtx32Reader &reader() { return station->mtx32(); }
    Mtx32Writer &writer() { return station->mtx32Writer(); }
    CrossJournal &journal() { return station->crossJournal(); }
    TModulesCollectionItem &module() { return modules().module(index); }

    // Reads the peer's lines into the records through the reader, as a re-read does. The class
    // records stay all zero, as the peer's class words start.
    void readPeer()
    {
        reader().queueSubscriberReads(index, peer.lines.keys());
        answerAll();
        module().dataState = 1;
    }

    // Answers every request sent, one at a time, until nothing more is sent (or `limit` replies).
    int answerAll(int limit = -1)
    {
        int answered = 0;
        while (!sent.isEmpty() && answered != limit) {
            const auto [i, request] = sent.takeFirst();
            reader().DispatchModuleReply(peer.answer(request), i);
            ++answered;
        }
        return answered;
    }

    int pos(int line) { return modules().findSubscriber(index, line); }
    TSubscrCollectionItem &sub(int line) { return modules().subscriber(pos(line)); }
};
