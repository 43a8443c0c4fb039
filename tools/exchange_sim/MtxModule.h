#pragma once

#include "SimModule.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace sim {

// A generic MTX module: frames DDh, length, body; it answers memory reads (B0 22 03) from its
// memory image and echoes write commands (operation bit 7 set). The family readers' modules derive
// from it and answer the requests whose layouts they know (`answerRequest`).
class MtxModule : public SimModule {
public:
    explicit MtxModule(const ModuleDescription &description);

    // Reads `faultyBoards`: the packet numbers of the LBR boards that answer their polls as faulty.
    bool configure(QString *error) override;
    // `board S M PACKET ok|fault`: a board of the module turns healthy or faulty; without a state,
    // its state is told.
    std::optional<QString> control(const QString &verb, const QStringList &args) override;

    Family family() const override { return Family::Mtx; }
    QList<QByteArray> handleFrame(QByteArrayView frame) override;
    int answerDelayMs() const override { return answer_delay_ms_; }
    // Word address a is byte offset 2a of the bank.
    QByteArray peek(int bank, quint32 address, int count) const override;
    bool poke(int bank, quint32 address, QByteArrayView bytes) override;

    // The reply body to one request body; nothing when the module does not answer it. Also used
    // for requests that reach the module through a relaying module.
    virtual std::optional<QByteArray> answerRequest(QByteArrayView body);

protected:
    // Memory read B0 22 03 bank addrLo addrHi count: the reply repeats the request's seven bytes,
    // then a zero byte, then count bytes (at least `minimum`) of memory from the word address on
    // (as many as a command packet holds).
    QByteArray answerMemoryRead(QByteArrayView body, int minimum = 0) const;
    // A request this model has no layout for: its bytes (at least 8) followed by 32 zero bytes.
    static QByteArray answerWithZeros(QByteArrayView body);
    // Board poll B0 21 01 00 packetLo packetHi: the request's six bytes, the board's state byte (02h
    // in service, 01h faulty), then 33 zero bytes.
    QByteArray answerBoardPoll(QByteArrayView body) const;

    // Diagnosis command B0 23 01 view task packet lineLo lineHi: one result frame per planned
    // answer, each the command's eight bytes followed by code, step, range and value.
    QList<QByteArray> answerDiagnosis(QByteArrayView body);

    // Statistics request B0 22 02 kind kitLo kitHi: the request's six bytes, two zero bytes, the
    // switching-field address (2 bytes), the state code and a zero byte, the own trunk kit and the
    // partner kit (2 bytes each, 12 bits), the direction, then zeros to 24 bytes; a kit nobody set
    // is idle (address 0).
    QByteArray answerStatistics(QByteArrayView body) const;
    // A call placed by the control interface as the subscriber kits of its lines report it to
    // tracing: both talking to each other, or released when it ends (partner -1: no line of
    // this module).
    void setSubscriberKitsInCall(int line, int partner, bool talking);

private:
    struct DiagAnswer {
        quint8 code = 0, step = 0, range = 0, value = 0;
    };
    struct DiagPlan {
        QList<DiagAnswer> answers;   // empty: the module does not answer
        int delayMs = 0;
    };
    static std::optional<DiagPlan> parseDiagPlan(const QStringList &words, QString *error);
    std::optional<QString> diagControl(const QStringList &args);

    // The connection a kit takes part in, as its statistics sample tells it.
    struct KitState {
        int address = 0;     // 0: no connection
        int code = 0;        // call-state code
        int trunk = 0, partner = 0, direction = 0;
    };
    static quint32 kitKey(int kindCode, int kit) { return quint32(kindCode) << 16 | quint32(kit); }
    // `kit S M KIND KIT [idle|dial|talk|released] [code=N] [address=A] [trunk=T] [partner=P] [direction=D]`
    std::optional<QString> kitControl(const QStringList &args);
    static std::optional<int> kitKindCode(const QString &text);
    // Applies the words (a state name and key=value fields) to a kit's state; false with the reason.
    static bool applyKitWords(KitState &state, int kit, const QStringList &words, QString *error);
    QString kitAnswer(int kindCode, int kit) const;

    QSet<int> faulty_boards_;
    // Answers by packet << 16 | line; a test without a plan passes.
    QHash<quint32, DiagPlan> diag_plans_;
    QHash<quint32, KitState> kits_;
    int answer_delay_ms_ = 0;
};

} // namespace sim
