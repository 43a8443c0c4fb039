#pragma once

#include "IsdnBank.h"
#include "MtxTruth.h"
#include "MtxModule.h"

namespace sim {

// An MTX32 module with data: its truth (MtxTruth) comes from the description, its memory image
// is laid out from the truth exactly where the stations' read plan looks, and it answers the
// module data requests from the truth: subscriber records (read and write), classes of service
// (read and write), line swaps (with refusals ordered for tests), IK/VK values and black-list
// entries (read and write). Writes can be made to fail for tests, as a module that refuses a change
// or does not answer. Anything else is answered as by the generic MTX module.
class Mtx32Module : public MtxModule {
public:
    explicit Mtx32Module(const ModuleDescription &description, MtxTruth::Family family = MtxTruth::Family::Mtx32);

    bool configure(QString *error) override;
    std::optional<QByteArray> answerRequest(QByteArrayView body) override;
    std::optional<QString> control(const QString &verb, const QStringList &args) override;

    const MtxTruth &truth() const { return truth_; }

protected:
    MtxTruth &truthForWrite() { return truth_; }
    // The reply to a subscriber read or write of line n: the request's six bytes, then the record.
    virtual QByteArray subscriberReply(QByteArrayView head, int n) const;

private:
    std::optional<QString> callControl(bool call, const QStringList &args);
    // The reply to a class-of-service read or write: the request's six bytes, two zero bytes, the
    // class's word(s).
    QByteArray classReply(QByteArrayView head, int table, int index) const;
    QByteArray swapReply(QByteArrayView body);
    // The reply to a black-list read or write; nothing for a write ordered to go unanswered.
    std::optional<QByteArray> blackListReply(QByteArrayView body);
    // Writes the truth's areas into the memory image, then the description's memory entries over
    // them (those stay as the description gives them).
    void regenerateImage();
    void countWrite(const QString &key) { ++writes_[key]; }
    // Whether the write counted under `key` ("84-03", "87-02", ...) is one that an order of
    // `fail-write` makes fail; *silent tells whether it then goes unanswered.
    bool writeFails(const QString &key, bool *silent);

    MtxTruth truth_;
    IsdnBank isdn_;
    QMap<QString, qint64> writes_;
    // Orders of `fail-write` by kind ("84", "84-03", "87", ...): how many writes still fail, and
    // whether they go unanswered rather than answered with the values kept.
    struct WriteFailure {
        int count = 0;
        bool silent = false;
    };
    QMap<QString, WriteFailure> writeFailures_;
    int swapsToRefuse_ = 0;
    quint16 refusalStatus_ = 0;
};

} // namespace sim
