#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <vector>

class QTimer;

// One number of a module's black list: the last five digits of a directory number and its two
// permission flags (flag A the site-named one, flag B "closed for long distance").
struct BlackListEntry {
    qint32 number = 0;
    bool flagA = false;
    bool flagB = false;
};

// A class-of-service record (19 bytes) and an IK/VK record (72 bytes) as the module holds them.
using KoRecord = std::array<quint8, 19>;
using IkVkRecord = std::array<quint8, 72>;

// One switching module as configured from the modules file, reported by its server and read from
// the module: its states, its request bookkeeping and the decoded image of its data. A plain record
// held by the module registry for the whole run; its position in the registry (the module index)
// identifies it everywhere. The two timers are owned by the registry and only referenced here.
struct TModulesCollectionItem {
    static constexpr int kImageSize = 65536;      // word-addressed memory image of an MTX module
    static constexpr int kLbr8AreaSize = 4852;
    static constexpr int kPrefixCount = 128;
    static constexpr int kPrefixLength = 5;

    // Offsets inside the LBR8 area.
    enum Lbr8Offset {
        Lbr8PrefixIndex = 0,        // 128: prefix index of lines 0..127 (FFh: line without number)
        Lbr8TensUnits = 128,        // 128: tens and units of each line
        Lbr8Class = 256,            // 128: class of service of each line
        Lbr8CliCategory = 384,      // 128: CLI category of each line
        Lbr8Unused = 512,           // 8
        Lbr8PrefixDigits = 520,     // 48: 8 bytes per hundred, at most 6 hundreds
        Lbr8ClassTable = 568,       // 32: 8 classes x 4 bytes
        Lbr8BlackDigits = 600,      // 64: 8 classes x 8 bytes
        Lbr8Image = 664,            // 2,049: the bytes read from BaseAddr on
        Lbr8PreviousImage = 2713,   // 2,049: the image as last read or written
        Lbr8SlotTypes = 4762,       // 16: type codes of slots 0..15
        Lbr8ExtraTypes = 4778,      // 2: type codes at 8400h and 8800h
        Lbr8BlackLengths = 4780,    // 8: black-list length of each class
        Lbr8PrefixTexts = 4788,     // 48: 8 characters per hundred
        Lbr8BlackPointers = 4836,   // 16: 8 x 16-bit, little-endian
    };
    static constexpr int kLbr8ImageLength = 2049;

    // Offsets inside an IK/VK record (one row of 16 outgoing and 16 incoming trunk circuits): the
    // row's header byte, then per direction 16 presence flags (0 or 1) and 16 values.
    enum IkVkOffset {
        IkVkHeader = 0,             // 1: header byte of the row; bytes 1..7 unused
        IkVkIkPresent = 8,          // 16: IK circuit j present
        IkVkIkValue = 24,           // 16: value of IK circuit j
        IkVkVkPresent = 40,         // 16: VK circuit j present
        IkVkVkValue = 56,           // 16: value of VK circuit j
    };

    // Positions in derivedAddresses, computed from BaseAddr, HndCount and NumValency.
    enum DerivedAddress { AddrA, AddrS, AddrB, AddrC, AddrD, AddrE, AddrF };

    // Bits of refreshFlags.
    static constexpr quint8 kRefreshIkVk = 1 << 3;
    static constexpr quint8 kRefreshSubscribers = 1 << 4;

    quint8 kindCode = 0;             // 0 unknown kind byte, 1 and 2 MTX, 3 unreadable, 4 LBR8
    qint16 diagType = -1;            // ini "DiagType"
    quint8 family = 2;               // 1 LBR8 protocol, 2 MTX request exchange
    quint8 operationState = 1;       // 0 bad ini, 1 idle, 2 reading, 3 writing, 4 remote module
    bool MTX128 = false;             // ini "MTX128" = "1": 128-line read plan and decoders
    bool IgnoreNoReply = false;      // ini "IgnoreNoReply" = "1": a request out of retries is skipped
    qint32 Through = -1;             // ini "Through": module through which requests are relayed, -1 none
    qint32 Napr = 0;                 // ini "Napr" (hex): direction byte of relayed requests
    QByteArray memoryImage;          // word address a at byte 2a; 65,536 bytes for family 2
    quint32 KoMask = 0x7FFFFFFF;     // ini "KoMask" (hex): classes of service offered
    QStringList prefixTable;         // 128 directory-number prefixes of at most 5 characters
    std::array<KoRecord, 24> koRecords{};
    std::array<KoRecord, 24> koPrevious{};
    std::array<quint16, 256> blockTable{};   // 32 used
    std::array<quint8, 256> packetTable{};   // 64 used
    std::array<quint8, 256> groupTable{};    // 32 used
    std::array<quint8, 256> table128{};      // 128-line table
    std::array<quint8, 256> packetCopyB{};   // 64 used: incoming packet numbers (VK)
    std::array<quint8, 256> packetCopyA{};   // 64 used: outgoing packet numbers (IK)
    std::array<quint8, 128> bytes128{};      // 128-line bytes
    std::bitset<256> polledKits;             // kits whose state is polled for the rack picture
    std::array<quint8, 128> serviceNibbles{}; // 30 used
    std::array<IkVkRecord, 256> ikVkTable{}; // 64 used
    quint8 reservedFlag = 0;                 // set when added; only saved and restored
    QString blackListDigits;                 // at most 255 characters
    QString blackListCode;                   // at most 255 characters
    std::array<quint8, kLbr8AreaSize> lbr8Area{};
    QTimer *pollingTimer = nullptr;          // interval Timeout; runs from the moment the module is added
    bool imageAnalysed = false;              // image analysed, or restored from the module data file
    bool restoredFromFile = false;           // the data came from the saved files and not yet from the exchange
    QDateTime lastExchangeRead;              // end of the last whole read from the exchange; null: none this run
    std::vector<BlackListEntry> blackList;
    qint32 blackListCount = 0;               // requests of the current black-list exchange
    quint8 refreshFlags = 0;
    quint8 SenderID = 255;                   // ini "SenderID": sender byte of LBR8 frames
    QTimer *replyTimer = nullptr;            // interval Timeout; stopped when the module is added
    QString name;                            // module number, " - ", ini "Name"; at most 32 characters
    quint8 mainState = 6;                    // control machine states 0..6
    quint8 reserveState = 6;
    bool writeToRomAfter = false;
    quint8 dataState = 0;                    // 0 not read .. 6 write error
    quint8 lbr8Sequence = 0;                 // 0..63
    bool awaitingAck = false;
    bool awaitingReply = false;
    qint16 retryCount = 0;
    QByteArray pendingRequest;
    qint32 serverNr = 0;                     // index of the control server in the servers table
    qint32 moduleNr = 0;                     // number of the module at its server, 0..31
    QList<QByteArray> dataQueue;             // running read or write; its head is in flight
    QList<QByteArray> pollingQueue;          // low priority, served when the data queue is empty
    QByteArray currentRequest;
    bool progressActive = false;
    float progressValue = -1;
    float progressStep = 0;
    qint32 linesPerSlot = 16;
    qint32 NumCount = 128;                   // ini "NumCount" of the modules file (not the digit count of zelvar.ini)
    quint8 HndCount = 0;
    quint8 NumValency = 0;
    quint16 BaseAddr = 0;                    // ini "BaseAddr" (hex)
    std::array<quint16, 7> derivedAddresses{};
    qint16 RetryCnt = 3;                     // ini "RetryCnt": sends allowed per request, the first one included
    qint32 Timeout = 4000;                   // milliseconds, both module timers
    qint32 MaxJqNr = 0x10000;                // ini "MaxJqNr" (hex)
    qint32 MinJqNr = 0;                      // ini "MinJqNr" (hex)
    qint16 isdnCount = 0;
    std::array<quint8, 127> isdnBytes{};
};
