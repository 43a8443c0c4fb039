#pragma once

#include "SubscriberDirectoryText.h"

#include <QString>
#include <QtGlobal>
#include <array>

// A subscriber record's directory data in eight bytes: nothing, the texts of its row in the loaded
// directory (shared, read-only), or a copy of its own once the data are changed in the record.
class SubscriberDirectoryRef {
public:
    SubscriberDirectoryRef() = default;
    SubscriberDirectoryRef(const SubscriberDirectoryRef &o) : bits_(o.copyBits()) {}
    SubscriberDirectoryRef(SubscriberDirectoryRef &&o) noexcept : bits_(o.bits_) { o.bits_ = 0; }
    SubscriberDirectoryRef &operator=(const SubscriberDirectoryRef &o)
    {
        if (this != &o) {
            const quintptr copy = o.copyBits();
            release();
            bits_ = copy;
        }
        return *this;
    }
    SubscriberDirectoryRef &operator=(SubscriberDirectoryRef &&o) noexcept
    {
        if (this != &o) {
            release();
            bits_ = o.bits_;
            o.bits_ = 0;
        }
        return *this;
    }
    ~SubscriberDirectoryRef() { release(); }

    bool isNull() const { return bits_ == 0; }
    const SubscriberDirectoryText *text() const
    {
        return bits_ & kTextTag ? reinterpret_cast<const SubscriberDirectoryText *>(bits_ & ~kTextTag) : nullptr;
    }
    SubscriberDirectoryData *own() const
    {
        return bits_ && !(bits_ & kTextTag) ? reinterpret_cast<SubscriberDirectoryData *>(bits_) : nullptr;
    }
    void setText(const SubscriberDirectoryText *text)
    {
        text->addReference();
        release();
        bits_ = reinterpret_cast<quintptr>(text) | kTextTag;
    }
    SubscriberDirectoryData &setOwn(SubscriberDirectoryData data)
    {
        auto *d = new SubscriberDirectoryData(std::move(data));
        release();
        bits_ = reinterpret_cast<quintptr>(d);
        return *d;
    }
    void reset()
    {
        release();
        bits_ = 0;
    }

private:
    static constexpr quintptr kTextTag = 1;
    quintptr copyBits() const
    {
        if (const SubscriberDirectoryText *t = text()) {
            t->addReference();
            return bits_;
        }
        if (const SubscriberDirectoryData *d = own())
            return reinterpret_cast<quintptr>(new SubscriberDirectoryData(*d));
        return 0;
    }
    void release()
    {
        if (const SubscriberDirectoryText *t = text()) {
            if (!t->dropReference())
                delete t;
        } else {
            delete own();
        }
    }
    quintptr bits_ = 0;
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

    // The directory data: its own copy, or its row of the directory, or empty texts with the ident
    // number the lookup gave (0 when there was no lookup).
    SubscriberDirectoryData directory() const
    {
        if (const SubscriberDirectoryData *d = directory_.own())
            return *d;
        if (const SubscriberDirectoryText *t = directory_.text())
            return t->recordData(directory_offset_, directory_ident_);
        SubscriberDirectoryData d;
        d.identNumber = directory_ident_;
        return d;
    }
    // The directory data for changing; the record takes its own copy on first use.
    SubscriberDirectoryData &editDirectory()
    {
        if (SubscriberDirectoryData *d = directory_.own())
            return *d;
        return directory_.setOwn(directory());
    }
    // Looked up in the directory or changed since.
    bool hasDirectory() const { return !directory_.isNull() || directory_ident_ != 0; }
    void clearDirectory()
    {
        directory_.reset();
        directory_ident_ = 0;
    }
    // What the directory lookup found: the row at this offset of the loaded texts, or no row (null
    // text), with the ident number the record takes.
    void setDirectoryRow(const SubscriberDirectoryText *text, quint32 offset, qint32 identNumber)
    {
        if (text)
            directory_.setText(text);
        else
            directory_.reset();
        directory_offset_ = offset;
        directory_ident_ = identNumber;
    }
    // The ident number of the directory data, without the texts.
    qint32 directoryIdentNumber() const
    {
        const SubscriberDirectoryData *d = directory_.own();
        return d ? d->identNumber : directory_ident_;
    }
    // The loaded texts the record still shows unchanged, and where its row begins there.
    const SubscriberDirectoryText *directoryText() const { return directory_.text(); }
    quint32 directoryOffset() const { return directory_offset_; }

private:
    SubscriberDirectoryRef directory_;
    quint32 directory_offset_ = 0;
    qint32 directory_ident_ = 0;
};
