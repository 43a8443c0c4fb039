#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QMap>
#include <QStringList>
#include <optional>

namespace sim {

class SimModule;

// The ISDN memory bank of an MTX module: one configuration block per ISDN packet, basic-rate
// blocks built from the description by this model's own encoder. A read (B0 24 02 00 P I) is
// answered one part at a time, each request getting the next part (status 0, the last 2; 1 for a
// packet the module does not have). A write (B0 24 82 00 P I + up to 128 bytes) is taken portion
// by portion (status 0) until the block's length is reached; then its checksum is checked and the
// block replaces the old one (status 4, or 5 for a wrong checksum or an empty portion). The packet
// count and list are laid into bank 3 where the stations' read plan looks for them.
class IsdnBank {
public:
    static constexpr int kPart = 100;

    // Reads the description's "isdn" list; on a fault says why.
    bool configure(const QJsonValue &isdn, QString *error);
    // Lays the count byte (word 94E0h) and the packet list (word 95E0h) into the module's bank 3.
    void layImage(SimModule &module) const;
    // The reply body to a request of group 24h, operation 02h or 82h; nothing for others.
    std::optional<QByteArray> answer(QByteArrayView body);
    // `isdn S M PACKET`: the packet's block in hexadecimal.
    std::optional<QString> control(const QString &verb, const QStringList &args) const;

    bool isEmpty() const { return blocks_.isEmpty(); }
    // A basic-rate block: `active` subscribers active from entry 0 on, eight to a line.
    static QByteArray basicRateBlock(int packet, int active, const QByteArray &thousands, char first, char second,
                                     int digits, const QByteArray &aon);

private:
    QList<int> order_;                 // packet numbers in the module's order
    QMap<int, QByteArray> blocks_;
    QMap<int, int> read_at_;
    QMap<int, QByteArray> writing_;
};

} // namespace sim
