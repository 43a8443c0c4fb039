/*
 * Builds the board catalogue from the JPEG pictures of the station's Front/tez folder. load lists
 * and sorts the files, reads each picture for its pixel size and turns it into an entry with
 * entryFor. entryFor derives the columns and height class from that size and asks knownBoard
 * whether the base name is a known board, whose charge type and display name it then takes.
 */
#include "BoardCatalogue.h"

#include "EditorStrings.h"
#include "platform/ProgramDir.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

BoardCatalogue::KnownBoard BoardCatalogue::knownBoard(const QString &baseName)
{
    using namespace front_editor;
    struct Known {
        const char *base;
        quint8 chargeType;
        const StringKey &display;
    };
    // Base names are compared with exact case, so "LBR.jpg" does not match "lbr".
    static const Known known[] = {{"jq", 1, kBoardJQ},     {"lbr", 2, kBoardLBR},   {"kuv", 3, kBoardKUV},
                                  {"hrte", 4, kBoardHRTE}, {"wyd3", 5, kBoardWYD3}, {"zopt", 6, kBoardZOPT},
                                  {"hrt4", 7, kBoardHRT4}, {"lbr9", 8, kBoardLBR9}, {"jq11", 9, kBoardJQ11}};
    for (const Known &k : known)
        if (baseName == QLatin1String(k.base))
            return {k.chargeType, S(k.display)};
    return {};
}

TEZ BoardCatalogue::entryFor(const QString &folder, const QString &fileName, int picWidth, int picHeight)
{
    TEZ t;
    t.picFullFileName = folder + u'/' + fileName;
    t.picFileName = fileName;
    // Drops the last four characters, the ".jpg" extension, so "lbr9.jpg" gives "lbr9", a known
    // board with charge type 8.
    t.name = fileName.left(fileName.size() - 4);
    t.picHeight = picHeight;
    t.picWidth = picWidth;
    // A picture narrower than one column still covers its own slot.
    t.width = std::max(1, picWidth / 18);
    // Example: a 125-pixel picture is half height (3); 250 pixels is full height (6).
    t.height = picHeight < 126 ? 3 : 6;
    const KnownBoard known = knownBoard(t.name);
    if (known.chargeType != 0) {
        t.chargeType = known.chargeType;
        t.name = known.displayName;
    }
    // Catalogue entries start with facility 0, unlike fresh slots, which use 0xFF.
    t.facil = 0;
    return t;
}

QString BoardCatalogue::load(const ProgramDir &dir)
{
    // Entries are cleared first, so a failed load leaves none or only the pictures read before the
    // failure.
    entries_.clear();
    folder_ = dir.file(QStringLiteral("Front/tez"));
    if (!QFileInfo(folder_).isDir())
        return S(front_editor::kPathNotFound).arg(QDir::toNativeSeparators(folder_));

    QStringList files;
    for (const QFileInfo &f : QDir(folder_).entryInfoList(QDir::Files | QDir::Readable))
        if (f.fileName().endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            files << f.fileName();
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names equal apart from case are ordered case-sensitively, so "A.jpg" and "a.jpg" always
        // sort the same way.
        return c != 0 ? c < 0 : a < b;
    });

    for (const QString &file : files) {
        // No more than kMaxEntries pictures are read; the rest are ignored.
        if (size() >= kMaxEntries)
            break;
        QImageReader reader(folder_ + u'/' + file);
        const QImage picture = reader.read();
        if (picture.isNull())
            return S(front_editor::kPictureNotLoaded).arg(file, reader.errorString());
        entries_.push_back(entryFor(folder_, file, picture.width(), picture.height()));
    }
    return {};
}
