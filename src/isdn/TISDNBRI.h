#pragma once

#include "TISDNObject.h"
#include "TISDNSubscr.h"

#include <array>

// A basic-rate block: 200 subscriber entries (type and default flag, board and line), their
// supplementary services, and the digits from which the directory numbers are formed. The analysis
// turns the block into the fields below; BuildData writes the fields back, so that a rebuild of an
// analysed block gives the same bytes.
class TISDNBRI : public TISDNObject {
public:
    static constexpr int kSubscribers = 200;
    static constexpr int kLengthField = 0xA6;
    static constexpr int kBlockSize = 8 + 8 * kLengthField;    // 1336
    // Byte offsets of the fields.
    static constexpr int kEntries = 8;           // 2 bytes per subscriber
    static constexpr int kServices = 408;        // 4 bytes per subscriber
    static constexpr int kThousands = 1224;      // 4 digits
    static constexpr int kFirstHundred = 1228;
    static constexpr int kSecondHundred = 1229;
    static constexpr int kDigitCount = 1231;
    static constexpr int kAon = 1240;            // 4 digits
    // A hundred the operator entered as x, held as this byte.
    static constexpr char kNoDigitByte = char(0xFF);

    using TISDNObject::TISDNObject;
    Kind kind() const override { return Kind::Bri; }

    // The first reply fixes the expected length from the block's length field; no reply adds
    // beyond it. A reply with a length byte of 15 or less adds nothing.
    void AddData(const QByteArray &r) override;
    void BuildData() override;

    // Analyses the block into the fields, in the order thousands, hundreds, subscribers, services,
    // digit count and АОН. Throws EISDNException at the first fault; what was analysed stays.
    void analyse();
    // Gives every subscriber the number formed from the current thousands and hundreds.
    void renumber();

    // The number of subscriber i from the current digits.
    QString numberFor(int i) const;

    int subscriberCount() const { return subscriber_count_; }
    void resetSubscribers() { subscriber_count_ = 0; }
    // All 200 entries are analysed: the block can be rebuilt from its fields.
    bool complete() const { return subscriber_count_ == kSubscribers; }
    TISDNSubscr &subscriber(int i) { return subscribers_[size_t(i)]; }
    const TISDNSubscr &subscriber(int i) const { return subscribers_[size_t(i)]; }

    int digitCount = 0;
    QString AON;            // up to 4 characters
    QString thousands;      // up to 4 characters
    // '0'..'9', 'x' when the block holds no digit, or the byte FFh (QChar 0xFF) when the operator
    // entered x; both write FFh.
    QChar firstHundred = u'x';
    QChar secondHundred = u'x';

    static bool hundredIsNone(QChar c) { return c == u'x' || c == u'X' || c == QChar(0xFF); }

private:
    void addSubscriber(int type, int defaultFlag, int board, int line);

    int subscriber_count_ = 0;
    std::array<TISDNSubscr, kSubscribers> subscribers_{};
};
