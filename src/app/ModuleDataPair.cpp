/*
 * Keeps the module data file and the subscriber data file consistent as a pair, through a marker
 * file that records each file's size and CRC. write stages both files as ".new" copies, writes the
 * marker and only then renames the copies into place. check, at start, compares the files on disk,
 * or their ".new" copies, with the marker. It finishes a save that was cut short, sets aside a
 * pair that does not match, and then rewrites a pair whose records fail validation with only the
 * valid records. Every outcome is reported as a Finding with an event type and a text.
 */
#include "ModuleDataPair.h"

#include "ModuleDataFiles.h"
#include "RegistryStrings.h"
#include "platform/Crc32.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>

namespace {

// Two contents are taken as the same when both their size and their CRC match.
struct Fingerprint {
    qint64 size = 0;
    quint32 crc = 0;
    bool operator==(const Fingerprint &) const = default;
};

Fingerprint fingerprint(const QByteArray &bytes) { return {bytes.size(), crc32NoFinalXor(bytes)}; }

QString fingerprintLine(const char *name, const Fingerprint &f)
{
    // One marker line: the name, the size in decimal and the CRC as 8 lower-case hex digits, ended
    // by CR LF.
    return QStringLiteral("%1 %2 %3\r\n").arg(QLatin1String(name)).arg(f.size).arg(f.crc, 8, 16, QLatin1Char('0'));
}

// The marker's two lines, "modules SIZE CRC" and "subscr SIZE CRC"; nothing when it is damaged.
std::optional<std::pair<Fingerprint, Fingerprint>> parseMarker(const QByteArray &text)
{
    // The text is trimmed and each line is trimmed again, which drops the CR of each CR LF.
    // Exactly two lines are accepted, "modules" first, each of exactly three
    // single-space-separated words; a doubled space gives an empty word and the marker is refused.
    const QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() != 2)
        return std::nullopt;
    Fingerprint f[2];
    const char *names[2] = {"modules", "subscr"};
    for (int i = 0; i < 2; ++i) {
        const QList<QByteArray> w = lines[i].trimmed().split(' ');
        bool sizeOk = false, crcOk = false;
        if (w.size() != 3 || w[0] != names[i])
            return std::nullopt;
        f[i].size = w[1].toLongLong(&sizeOk);
        f[i].crc = w[2].toUInt(&crcOk, 16);
        if (!sizeOk || !crcOk || f[i].size < 0)
            return std::nullopt;
    }
    return std::make_pair(f[0], f[1]);
}

struct LoadedFile {
    bool exists = false;
    QByteArray bytes;
};

// exists is false when the file cannot be opened; the bytes are then empty, and their fingerprint
// is size 0.
LoadedFile load(const QString &path)
{
    LoadedFile f;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        f.exists = true;
        f.bytes = file.readAll();
    }
    return f;
}

// Stray temporary files of a save that a kill cut short ("modules.dat.new.XXXXXX" of the atomic
// write, and the ".new" files themselves once the pair is settled; "modules.dat.pair.XXXXXX" of
// the marker's atomic write).
void removeLeftovers(const QString &path, QLatin1String suffix = QLatin1String(".new"))
{
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    const QString prefix = info.fileName() + suffix;
    for (const QString &name : dir.entryList({prefix + QLatin1String("*")}, QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// The whole valid records of a file, and where its first damage is (record number from 1 and byte
// offset; 0 when there is none).
struct Cleaned {
    QByteArray valid;
    qint64 firstBadRecord = 0;
    qint64 firstBadOffset = 0;
};

// Invalid records are dropped but the walk goes on, so valid records after the damage are kept.
// For example, 200 bytes of 61-byte records with three valid records leave 17 bytes at 183, which
// gives record 4, offset 183.
Cleaned clean(const QByteArray &bytes, int recordSize, const std::function<bool(QByteArrayView)> &isValid)
{
    Cleaned c;
    c.valid.reserve(bytes.size());
    qint64 at = 0;
    for (; at + recordSize <= bytes.size(); at += recordSize) {
        const QByteArrayView record = QByteArrayView(bytes).sliced(at, recordSize);
        if (isValid(record)) {
            c.valid.append(record.data(), record.size());
        } else if (c.firstBadRecord == 0) {
            c.firstBadRecord = at / recordSize + 1;
            c.firstBadOffset = at;
        }
    }
    // A cut tail is reported only when no earlier record was bad, so the first damage is always
    // the one named.
    if (at < bytes.size() && c.firstBadRecord == 0) {   // a cut last record
        c.firstBadRecord = at / recordSize + 1;
        c.firstBadOffset = at;
    }
    return c;
}

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

} // namespace

ModuleDataPair::ModuleDataPair(const QString &modulesPath, const QString &subscrPath)
    : modules_path_(modulesPath), subscr_path_(subscrPath)
{
}

QByteArray ModuleDataPair::markerText(const QByteArray &modules, const QByteArray &subscr)
{
    return (fingerprintLine("modules", fingerprint(modules)) + fingerprintLine("subscr", fingerprint(subscr))).toLatin1();
}

// The order of the steps is what makes recovery possible. While only the ".new" files exist, a
// failure removes them and the old pair and marker stay in force. Once the marker names the new
// contents, a failed rename leaves the ".new" files in place for check to rename at the next
// start.
bool ModuleDataPair::write(const QByteArray &modules, const QByteArray &subscr, QString *failedPath, QString *reason)
{
    const QString newModules = modules_path_ + QLatin1String(".new");
    const QString newSubscr = subscr_path_ + QLatin1String(".new");
    QString why;
    auto fail = [&](const QString &path, bool removeNew) {
        if (removeNew) {
            QFile::remove(newModules);
            QFile::remove(newSubscr);
        }
        if (failedPath)
            *failedPath = path;
        if (reason)
            *reason = why;
        return false;
    };
    if (!SafeFile::write(newSubscr, subscr, &why))
        return fail(subscr_path_, true);
    if (!SafeFile::write(newModules, modules, &why))
        return fail(modules_path_, true);
    // From here on the new pair is the one: a start after a kill completes the renames.
    if (!SafeFile::write(markerPath(), markerText(modules, subscr), &why))
        return fail(markerPath(), true);
    if (!SafeFile::replace(newSubscr, subscr_path_, &why))
        return fail(subscr_path_, false);
    if (!SafeFile::replace(newModules, modules_path_, &why))
        return fail(modules_path_, false);
    return true;
}

// Loads both files before the marker is looked at, so settle can compare them and replace them
// with their ".new" contents.
QList<ModuleDataPair::Finding> ModuleDataPair::check(const QDateTime &now)
{
    QList<Finding> findings;
    LoadedFile modules = load(modules_path_);
    LoadedFile subscr = load(subscr_path_);

    if (QFileInfo::exists(markerPath())) {
        QFile markerFile(markerPath());
        // A marker that exists but cannot be read counts as damaged and leads to the mismatch
        // branch.
        const QByteArray markerBytes = markerFile.open(QIODevice::ReadOnly) ? markerFile.readAll() : QByteArray();
        const auto marker = parseMarker(markerBytes);
        // Each file is the marker's, or its ".new" file is (a save cut short before its renames).
        auto settle = [&](const QString &path, LoadedFile &file, const Fingerprint &wanted, bool *completed) {
            if (fingerprint(file.bytes) == wanted)
                return true;
            const LoadedFile next = load(path + QLatin1String(".new"));
            if (!next.exists || fingerprint(next.bytes) != wanted)
                return false;
            if (!SafeFile::replace(path + QLatin1String(".new"), path))
                return false;
            file = next;
            *completed = true;
            return true;
        };
        bool completed = false;
        // The modules file is settled first; if it fails, the subscriber file is not looked at. A
        // modules rename already done then still ends in the mismatch branch.
        const bool matches = marker && settle(modules_path_, modules, marker->first, &completed)
            && settle(subscr_path_, subscr, marker->second, &completed);
        if (!matches) {
            QFile::remove(markerPath());
            removeLeftovers(markerPath(), QLatin1String("."));
            removeLeftovers(modules_path_);
            removeLeftovers(subscr_path_);
            // With neither file present, the stale marker and the leftovers are removed and
            // nothing is reported.
            if (!modules.exists && !subscr.exists)
                return findings;
            const QString modulesAside = modules.exists ? SafeFile::keepAside(modules_path_, now) : QString();
            const QString subscrAside = subscr.exists ? SafeFile::keepAside(subscr_path_, now) : QString();
            // A file that did not exist is shown as "-" in the event, in place of a name kept
            // aside.
            findings.append({3, S(registry::kPairMismatch).arg(fileName(modules_path_), fileName(subscr_path_),
                                                               modulesAside.isEmpty() ? QStringLiteral("-") : fileName(modulesAside),
                                                               subscrAside.isEmpty() ? QStringLiteral("-") : fileName(subscrAside))});
            return findings;
        }
        if (completed)
            findings.append({1, S(registry::kPairCompleted).arg(fileName(modules_path_), fileName(subscr_path_))});
    }
    // Reached when the pair was settled or when there is no marker. Stray ".new" files without a
    // marker are discarded rather than used.
    removeLeftovers(markerPath(), QLatin1String("."));
    removeLeftovers(modules_path_);
    removeLeftovers(subscr_path_);

    // Records no save can have written do not go on into the next save.
    const Cleaned cleanModules = clean(modules.bytes, ModuleDataFile::kRecordSize, ModuleDataFile::isValid);
    const Cleaned cleanSubscr = clean(subscr.bytes, SubscriberDataFile::kRecordSize, SubscriberDataFile::isValid);
    // Nothing is rewritten when both files are whole; a station without a marker gets one only
    // when damage forces a rewrite.
    if (cleanModules.firstBadRecord == 0 && cleanSubscr.firstBadRecord == 0)
        return findings;
    auto report = [&](const QString &path, const Cleaned &c) {
        if (c.firstBadRecord == 0)
            return;
        QString reason;
        // The damaged file is kept aside before the rewrite replaces it; an empty name means that
        // failed, and the event then gives the reason instead.
        const QString aside = SafeFile::keepAside(path, now, &reason);
        findings.append({3, S(registry::kFileDamaged).arg(fileName(path)).arg(c.firstBadRecord).arg(c.firstBadOffset)
                                + (aside.isEmpty() ? S(registry::kDamagedNotKept).arg(reason)
                                                   : S(registry::kDamagedKeptAs).arg(fileName(aside)))});
    };
    report(modules_path_, cleanModules);
    report(subscr_path_, cleanSubscr);
    QString failed, why;
    // The rewrite goes through write, so the cleaned pair also gets a marker that matches it.
    if (!write(cleanModules.valid, cleanSubscr.valid, &failed, &why))
        findings.append({3, S(registry::kSaveFailed).arg(failed, why)});
    return findings;
}
