#pragma once

#include "MtxTruth.h"
#include "MtxModule.h"

namespace sim {

// An MTX32 module with data: its truth (MtxTruth) comes from the description, its memory image
// is laid out from the truth exactly where the stations' read plan looks, and it answers the
// module data requests from the truth: subscriber records (read and write), classes of service
// (read and write), line swaps (with refusals ordered for tests), IK/VK values and black-list
// entries. Anything else is answered as by the generic MTX module.
class Mtx32Module : public MtxModule {
public:
    explicit Mtx32Module(const ModuleDescription &description, MtxTruth::Family family = MtxTruth::Family::Mtx32);

    bool configure(QString *error) override;
    std::optional<QByteArray> answerRequest(QByteArrayView body) override;
    std::optional<QString> control(const QString &verb, const QStringList &args) override;

    const MtxTruth &truth() const { return truth_; }

protected:
    // The reply to a subscriber read or write of line n: the request's six bytes, then the record.
    virtual QByteArray subscriberReply(QByteArrayView head, int n) const;

private:
    // The reply to a class-of-service read or write: the request's six bytes, two zero bytes, the
    // class's word(s).
    QByteArray classReply(QByteArrayView head, int table, int index) const;
    QByteArray swapReply(QByteArrayView body);
    QByteArray blackListReply(QByteArrayView body);
    // Writes the truth's areas into the memory image, then the description's memory entries over
    // them (those stay as the description gives them).
    void regenerateImage();
    void countWrite(const QString &key) { ++writes_[key]; }

    MtxTruth truth_;
    QMap<QString, qint64> writes_;
    int swapsToRefuse_ = 0;
    quint16 refusalStatus_ = 0;
};

} // namespace sim
