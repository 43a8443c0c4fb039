#pragma once

#include "platform/ProgramDir.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

// What the fuzz targets share: the process (a core application, Qt's messages silenced so that
// only a sanitizer report or a broken invariant speaks), a scratch station directory, and the
// splitting of one input into the several messages of a conversation.
namespace fuzz {

// Once per process, before the first input: LLVMFuzzerInitialize calls it.
void initialize(int *argc, char ***argv);

// The input as bytes (a copy: the code under test may keep it).
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// One input taken as a sequence of messages, each a length byte and that many bytes; a last
// message cut short keeps what is there.
QList<QByteArray> messages(QByteArrayView input);

// A station directory of this process's own (on a memory file system when there is one), emptied
// of what the last input left. The event log cannot write its day files there (LOG is a plain
// file), so millions of inputs leave no log behind.
class ScratchStation {
public:
    ScratchStation();
    ~ScratchStation();
    ScratchStation(const ScratchStation &) = delete;
    ScratchStation &operator=(const ScratchStation &) = delete;

    const ProgramDir &dir() const { return dir_; }
    QString path(const QString &name) const { return dir_.root() + name; }
    // Writes a file of the station (creating its directory); false when it cannot.
    bool write(const QString &name, QByteArrayView bytes) const;
    void remove(const QString &name) const;

private:
    QString root_;
    ProgramDir dir_;
};

// Stops the process with a message when an invariant the harness checks does not hold: libFuzzer
// then keeps the input as a crash.
[[noreturn]] void fail(const char *what);
inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

} // namespace fuzz
