/*
 * Sets up the process, splits inputs and provides a scratch directory for the fuzz targets.
 * initialize builds one core application, after installing a handler that drops every Qt message
 * except a fatal one. messages cuts an input into length-prefixed pieces. ScratchStation builds a
 * directory tree of its own that write and remove work inside, and its destructor deletes the
 * tree.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

namespace {

// Warnings of odd input handled are the point of fuzzing, not news; a fatal message stays fatal.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg)
        return;
    std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
    std::abort();
}

} // namespace

void initialize(int *argc, char ***argv)
{
    // The static pointer turns every later call into a no-op, and the application is kept for the
    // rest of the process.
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    // The handler is installed first, so messages raised while the application is built are
    // already filtered.
    qInstallMessageHandler(quietMessages);
    app = new QCoreApplication(*argc, *argv);
}

QList<QByteArray> messages(QByteArrayView input)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at < input.size()) {
        // Bytes 02 'a' 'b' 05 'c' give "ab" and then "c", which is cut short; a zero length byte
        // gives an empty message.
        const qsizetype length = quint8(input[at++]);
        const qsizetype take = qMin(length, input.size() - at);
        out.append(input.sliced(at, take).toByteArray());
        at += take;
    }
    return out;
}

ScratchStation::ScratchStation()
{
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // The process id keeps the stations of parallel fuzzing processes apart.
    root_ = base + QStringLiteral("/zelvar-fuzz-%1").arg(::getpid());
    // Clears whatever an earlier process with the same id left behind.
    QDir(root_).removeRecursively();
    QDir().mkpath(root_ + QStringLiteral("/DATA"));
    QDir().mkpath(root_ + QStringLiteral("/DIAG"));
    QFile log(root_ + QStringLiteral("/LOG"));
    if (log.open(QIODevice::WriteOnly))
        log.close();
    dir_ = ProgramDir(root_);
}

ScratchStation::~ScratchStation() { QDir(root_).removeRecursively(); }

bool ScratchStation::write(const QString &name, QByteArrayView bytes) const
{
    const QString file = path(name);
    // Creates any directories that the name passes through.
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure.
    return f.write(bytes.data(), bytes.size()) == bytes.size();
}

void ScratchStation::remove(const QString &name) const { QFile::remove(path(name)); }

void fail(const char *what)
{
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

} // namespace fuzz
