#pragma once

#include "ExchangeDescription.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <memory>
#include <optional>
#include <utility>

namespace sim {

// The memory of one module: a byte array per bank, zero where nothing was written. Offsets are
// byte offsets; each module model maps its protocol's addresses onto them.
class ModuleMemory {
public:
    static constexpr qsizetype kBankSize = 0x20000;

    QByteArray read(int bank, qsizetype offset, qsizetype count) const;
    // False when the bytes would not fit in the bank.
    bool write(int bank, qsizetype offset, QByteArrayView bytes);

private:
    QMap<int, QByteArray> banks_;
};

// One simulated switching module behind a control server: its number, the kind and state bytes
// the server reports for it, and its behaviour towards the frames that the stations send it.
// Each module family is a subclass; the server owns its modules.
class SimModule {
public:
    enum class Family { Lbr8, Mtx };

    explicit SimModule(const ModuleDescription &description);
    virtual ~SimModule();

    virtual Family family() const = 0;
    // Answers one module frame (the data of a command packet with kind byte 0Fh) with the frames
    // to send back, in order; an empty list when the module does not answer it.
    virtual QList<QByteArray> handleFrame(QByteArrayView frame) = 0;
    // Milliseconds the frames of the last handleFrame are held back before they are sent (a module
    // that takes its time over a diagnosis); 0: at once.
    virtual int answerDelayMs() const { return 0; }
    // The memory as the module's own protocol addresses it (MTX: word addresses; LBR8: bytes).
    virtual QByteArray peek(int bank, quint32 address, int count) const = 0;
    virtual bool poke(int bank, quint32 address, QByteArrayView bytes) = 0;
    // Reads the model's own keys of the description (`description().json`); false with the reason
    // in *error. Runs once, before the description's memory entries are written.
    virtual bool configure(QString *error);
    // Runs a control command about the module's own data: the verb and the words after the
    // module number. The answer line ("ok ..." or "error ..."), or nothing when the model has no
    // such command.
    virtual std::optional<QString> control(const QString &verb, const QStringList &args);
    // Frames the last control command made the module send of its own accord (call reports),
    // handed to the server to send and forgotten here.
    QList<QByteArray> takeSpontaneousFrames() { return std::exchange(spontaneous_, {}); }

    const ModuleDescription &description() const { return description_; }
    int number() const { return description_.number; }
    quint8 kind() const { return kind_; }
    quint8 mainState() const { return main_; }
    quint8 reserveState() const { return reserve_; }
    void setStates(quint8 main, quint8 reserve) { main_ = main; reserve_ = reserve; }
    // Address byte of the module's frames: 80h + number for LBR8, C0h + number for MTX.
    quint8 frameAddress() const { return quint8((family() == Family::Lbr8 ? 0x80 : 0xC0) + number()); }

protected:
    ModuleMemory memory_;
    QList<QByteArray> spontaneous_;

private:
    ModuleDescription description_;
    quint8 kind_;
    quint8 main_;
    quint8 reserve_;
};

// Makes the module model named by the description ("mtx", "lbr8") and loads its memory patches;
// nothing, with the reason in *error, for an unknown model or a patch that does not fit.
std::unique_ptr<SimModule> createModule(const ModuleDescription &description, QString *error);

} // namespace sim
