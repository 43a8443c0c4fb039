#pragma once

#include "RackDocument.h"

#include <QString>
#include <vector>

class ProgramDir;

// The catalogue of boards that can be placed on a block: one entry per JPEG picture of the
// station's Front/tez folder, sorted by file name without regard to letter case. Pictures of the
// known boards get their charge type and display name; any other picture gives a board named after
// its file, with no charge type, which can be placed but is never written to the rack file.
class BoardCatalogue {
public:
    static constexpr int kMaxEntries = 256; // the entry index is 8-bit

    // Lists the folder by its path (the current directory is never changed). Returns the message to
    // show, empty when every picture loaded: a missing folder, or the first picture that cannot be
    // loaded, which ends the loading with the entries read before it kept.
    QString load(const ProgramDir &dir);

    const QString &folder() const { return folder_; }
    int size() const { return int(entries_.size()); }
    const TEZ &entry(int index) const { return entries_[size_t(index)]; }
    const std::vector<TEZ> &entries() const { return entries_; }
    // The selector is shown only with at least two entries.
    bool showsSelector() const { return size() >= 2; }

    // The charge type and display name of a known board's base name (exact letter case); charge
    // type 0 and an empty name for any other.
    struct KnownBoard {
        quint8 chargeType = 0;
        QString displayName;
    };
    static KnownBoard knownBoard(const QString &baseName);
    // An entry for a picture of this size: width in columns (picture width / 18, at least one) and
    // height class (3 below 126 pixels, else 6).
    static TEZ entryFor(const QString &folder, const QString &fileName, int picWidth, int picHeight);

private:
    QString folder_;
    std::vector<TEZ> entries_;
};
