#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>

// The directory data of a subscriber (names, address, comment, area number, category, ident
// number), looked up in the subscriber directory when the record is created. Most lines of an
// exchange have none, so the record holds it behind a pointer that stays empty until it is set.
struct SubscriberDirectoryData {
    QString firstName;
    QString lastName;
    QString middleName;
    QString address;
    QString comment;
    QString areaNumber;
    QString category;
    qint32 identNumber = 0;
};

// One subscriber line of a module with its values as decoded from the module and the copy of them
// as last read or written ("previous"), which the write commands compare against. All records of all
// modules live in one list of the module registry for the whole run; a registry of several hundred
// thousand lines must stay small, so this is a plain packed record: numbers first, texts last.
// Owns a directory entry and copies it with the record that holds it.
class SubscriberDirectoryPtr {
public:
    SubscriberDirectoryPtr() = default;
    SubscriberDirectoryPtr(const SubscriberDirectoryPtr &o) : p_(o.p_ ? std::make_unique<SubscriberDirectoryData>(*o.p_) : nullptr) {}
    SubscriberDirectoryPtr(SubscriberDirectoryPtr &&) noexcept = default;
    SubscriberDirectoryPtr &operator=(const SubscriberDirectoryPtr &o)
    {
        if (this != &o)
            p_ = o.p_ ? std::make_unique<SubscriberDirectoryData>(*o.p_) : nullptr;
        return *this;
    }
    SubscriberDirectoryPtr &operator=(SubscriberDirectoryPtr &&) noexcept = default;

    const SubscriberDirectoryData *get() const { return p_.get(); }
    SubscriberDirectoryData &ensure()
    {
        if (!p_)
            p_ = std::make_unique<SubscriberDirectoryData>();
        return *p_;
    }
    void reset() { p_.reset(); }

private:
    std::unique_ptr<SubscriberDirectoryData> p_;
};

// One subscriber line of a module with its values as decoded from the module and the copy of them
// as last read or written ("previous"), which the write commands compare against. All records of all
// modules live in one list of the module registry for the whole run; a registry of several hundred
// thousand lines must stay small, so this is a plain packed record: numbers first, texts last.
struct TSubscrCollectionItem {
    qint16 moduleIndex = -1;
    qint16 groupPosition = 0;
    qint16 packetNumber = 0;
    qint16 lineNumber = 0;
    qint16 prefixIndex = 0;
    qint16 tensUnits = 0;
    qint16 classOfService = 0;
    qint16 fieldR1E = 0;                 // decoded from r[0x1E] and kept; no view shows it
    qint16 prevPrefixIndex = 0;
    qint16 prevTensUnits = 0;
    qint16 prevClassOfService = 0;
    qint16 savedClassOfService = -1;     // kept while the subscriber is monitored; -1 unknown
    quint8 cliCategory = 0;
    quint8 banDepartmental = 0;          // ban on departmental network
    quint8 banLocal = 0;                 // ban on local outgoing
    quint8 banLongDistance = 0;          // ban on long distance
    quint8 lineType = 0;
    quint8 numberCount = 0;
    quint8 bit9Flag = 0;
    quint8 prevCliCategory = 0;
    quint8 prevLineType = 0;
    quint8 prevNumberCount = 0;
    quint8 prevBit9Flag = 0;
    quint8 prevBanDepartmental = 0;
    quint8 prevBanLocal = 0;
    quint8 prevBanLongDistance = 0;
    quint8 prevEquipped = 0;
    quint8 equipped = 0;
    quint8 lineBoardType = 0;
    quint8 notMonitored = 0;
    std::array<quint8, 10> serviceFlags{};   // the ten subscriber service flags, in their order
    QString keyPassword;                     // at most 4 characters

    // The directory data; empty texts and 0 when the subscriber has none.
    const SubscriberDirectoryData &directory() const
    {
        static const SubscriberDirectoryData empty;
        return directory_.get() ? *directory_.get() : empty;
    }
    // The directory data for changing; created on first use.
    SubscriberDirectoryData &editDirectory() { return directory_.ensure(); }
    bool hasDirectory() const { return directory_.get() != nullptr; }
    void clearDirectory() { directory_.reset(); }

private:
    SubscriberDirectoryPtr directory_;
};
