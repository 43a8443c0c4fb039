#pragma once

#include <QByteArray>
#include <QString>

// The configuration block the module keeps for one ISDN packet, as read from its ISDN bank or
// composed in the raw window. Subclasses take the replies of a read by the kind of block; a
// basic-rate block is also analysed into its subscribers and rebuilt from them.
class TISDNObject {
public:
    static constexpr int kHeaderSize = 8;
    // A block grows no further than its 16-bit length allows.
    static constexpr int kMaxLength = 0xFFFF;

    TISDNObject(quint8 packetNumber, quint8 packetIndex) : packet_number_(packetNumber), packet_index_(packetIndex) {}
    virtual ~TISDNObject() = default;
    TISDNObject(const TISDNObject &) = delete;
    TISDNObject &operator=(const TISDNObject &) = delete;

    enum class Kind { Bri, Pri, Unknown };
    virtual Kind kind() const = 0;
    // "BRI", "PRI" or "Unknown", as the status line names it.
    QString kindName() const;

    // Appends the block bytes of one read reply (reply buffer: r[0] the length byte, the block's
    // bytes from r[9] on). The base takes nothing.
    virtual void AddData(const QByteArray &r) { Q_UNUSED(r); }
    // Rebuilds the block from the object's fields; the base has none.
    virtual void BuildData() {}

    quint8 packetNumber() const { return packet_number_; }
    quint8 packetIndex() const { return packet_index_; }
    void setPacketIndex(quint8 index) { packet_index_ = index; }
    quint8 partCounter() const { return part_counter_; }
    void setPartCounter(quint8 n) { part_counter_ = n; }
    quint16 expectedLength() const { return expected_length_; }

    const QByteArray &data() const { return data_; }
    int length() const { return int(data_.size()); }
    // The byte at i; throws EISDNException beyond the end.
    quint8 GetRAWElement(int i) const;
    void clear() { data_.clear(); }
    void setRaw(const QByteArray &bytes) { data_ = bytes.left(kMaxLength); }

    // The sum of bytes 8 .. length - 3, modulo 65,536, stored little-endian at bytes 2-3 and in the
    // last two bytes. A block shorter than its header is left alone (false).
    bool updateChecksum();
    static quint16 checksumOf(const QByteArray &block);

protected:
    quint8 packet_number_ = 0;
    quint8 packet_index_ = 0;
    quint8 part_counter_ = 0;
    quint16 expected_length_ = 0;
    QByteArray data_;
};
