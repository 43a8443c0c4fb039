#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// The detailed characteristics of a subscriber line of an MTX128 module: its supplementary-service
// block as the module keeps it (the reply to B0 24 01 from its tenth byte on), what the window
// shows of it, and the block written back (B0 24 81). Words are little-endian.
//
//   0  service word: bit 1 temporary ban on incoming calls, 2 registration of incoming calls,
//      3 forwarding on busy, 5 unconditional forwarding, 7 key-password service, 8 ban on outgoing
//      calls, 9 notification of an incoming call, 14 forwarding on no answer
//   2  forwarding target: bits 14..15 the kind (0 a line of the module, bits 0..13 its number;
//      1 the external numbers of records 8..10; 2, 3 none)
//   4  key-password, four decimal digits, one per nibble, the first in the low nibble
//   10 line word: bits 7..9 the count of abbreviated numbers
//   16 number records 0..10 of 10 bytes: 0 the direct line, 1..7 abbreviated dialling, 8 forwarding
//      on busy, 9 unconditional, 10 on no answer. A record holds up to 18 digits, two a byte, the
//      earlier in the low nibble; its last byte is the digit count times 8.
//   126 and on: kept as received.
struct SubscriberCharacteristics {
    static constexpr int kMinBlock = 126;    // up to the end of number record 10
    static constexpr int kWriteBytes = 129;  // at most this much of the block is written
    static constexpr int kRecords = 11;
    static constexpr int kRecordBytes = 10;
    static constexpr int kMaxDigits = 18;
    static constexpr int kForwardDigits = 11;   // what the forwarding and direct-line fields take

    enum Service : quint16 {
        TempBanIncoming = 1 << 1,
        RegisterIncoming = 1 << 2,
        ForwardBusy = 1 << 3,
        ForwardUnconditional = 1 << 5,
        KeyPassword = 1 << 7,
        BanOutgoing = 1 << 8,
        NotifyIncoming = 1 << 9,
        ForwardNoAnswer = 1 << 14,
    };
    enum ForwardKind { ForwardToLine = 0, ForwardExternal = 1 };
    enum Record { DirectLine = 0, FirstAbbreviated = 1, BusyNumber = 8, UnconditionalNumber = 9, NoAnswerNumber = 10 };

    quint16 serviceWord = 0;
    int forwardKind = 0;
    int forwardLine = 0;             // bits 0..13 of the forwarding target
    QString keyPassword;             // four digits
    int numberCount = 0;             // abbreviated numbers, 0..7
    std::array<QString, kRecords> numbers;

    bool has(Service s) const { return serviceWord & s; }

    // B0 24 01 00, line low, line high, 00 00.
    static QByteArray readRequest(int line);
    // B0 24 81 00, line low, line high, 00 00, then at most 129 bytes of the block.
    static QByteArray writeRequest(int line, const QByteArray &block);
    // The block of a reply buffer (r[0] the length byte): the bytes from r[9] on.
    static QByteArray blockOfReply(const QByteArray &r);
    // The line a reply is for: r[5] + 256 r[6].
    static int lineOfReply(const QByteArray &r);

    // Nothing when the block is shorter than its number records.
    static std::optional<SubscriberCharacteristics> decode(const QByteArray &block);
    static QString numberRecord(const QByteArray &block, int record);
    // Digits only; more than 18 are cut. Bytes beyond the digits keep their values.
    static void putNumberRecord(QByteArray &block, int record, const QString &digits);
};

// What "Сохранить" writes: the window's values over the block as last received.
struct CharacteristicsEdit {
    bool tempBanIncoming = false, registerIncoming = false, forwardBusy = false, forwardUnconditional = false,
         forwardNoAnswer = false, keyPasswordService = false, notifyIncoming = false, banOutgoing = false;
    QString keyPassword;
    int numberCount = 0;
    QString busyNumber, unconditionalNumber, noAnswerNumber;
    QString directNumber;
    std::array<QString, 7> abbreviated;

    // Why the edit cannot be written (a key-password or a number that is not digits, a count
    // beyond 0..7); empty when it can.
    QString problem() const;
    // The block to write. The forwarding target follows the checked forwarding's number: the line
    // of the module whose directory number it is (lineOfNumber gives -1 for none), else the
    // external numbers. Nothing when the block is shorter than its number records.
    std::optional<QByteArray> apply(const QByteArray &block, const std::function<int(const QString &)> &lineOfNumber) const;
};
