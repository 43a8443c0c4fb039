// artwork SRC: draws the programs' pictures and writes them into the source tree SRC, under the
// names they are used by: the tree image list (platform/ui/images/tree-NN.png, NN the list index)
// and the equipment tab's block pictures and lamps (equipment/ui/pictures) as PNG resources; the
// rack front editor's board catalogue and block front parts (front_editor/Front) as JPEG files of
// its station, and its icon (front_editor/panoral.png);
// and the programs' desktop icons beside SRC, in packaging/icons (zelvar-SIZE.png, panoral-SIZE.png).

#include "Artwork.h"

#include "equipment/BlockPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: artwork SRC (the src directory of the source tree)\n");
        return 2;
    }
    const QDir src(args[1]);
    const QString images = src.filePath(QStringLiteral("platform/ui/images"));
    const QString equipment = src.filePath(QStringLiteral("equipment/ui/pictures"));
    const QString icons = QDir::cleanPath(src.filePath(QStringLiteral("../packaging/icons")));
    if (!QDir().mkpath(images) || !QDir().mkpath(equipment) || !QDir().mkpath(icons)) {
        std::fprintf(stderr, "cannot make the picture directories under %s\n", qPrintable(args[1]));
        return 1;
    }
    auto save = [](const QPixmap &picture, const QString &dir, const QString &name) {
        const QString path = QDir(dir).filePath(name);
        if (picture.save(path, "PNG"))
            return true;
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    };
    auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    bool ok = true;
    for (const int i : Artwork::kTreePictures)
        ok &= save(Artwork::treePicture(i), images, QStringLiteral("tree-") + twoDigits(i) + QStringLiteral(".png"));
    for (int type = 0; type < 4; ++type)
        ok &= save(Artwork::eventPicture(type), images, QStringLiteral("tree-") + twoDigits(5 + type) + QStringLiteral(".png"));
    for (int i = 0; i < BlockPictures::kCount; ++i)
        ok &= save(Artwork::blockPicture(i), equipment, QStringLiteral("block-") + twoDigits(i) + QStringLiteral(".png"));
    for (int i = 0; i < 3; ++i)
        ok &= save(Artwork::lamp(i), equipment, QStringLiteral("lamp-%1.png").arg(i));
    for (const int size : Artwork::kIconSizes) {
        ok &= save(QPixmap::fromImage(Artwork::programIcon(Artwork::Program::Zelvar, size)), icons,
                   QStringLiteral("zelvar-%1.png").arg(size));
        ok &= save(QPixmap::fromImage(Artwork::programIcon(Artwork::Program::Panoral, size)), icons,
                   QStringLiteral("panoral-%1.png").arg(size));
    }
    const QString editor = src.filePath(QStringLiteral("front_editor"));
    for (const Artwork::EditorPicture &e : Artwork::editorPictures()) {
        const QString path = QDir(editor).filePath(e.path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !e.picture.save(path, "JPG", 92)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    ok &= save(Artwork::editorIcon(), editor, QStringLiteral("panoral.png"));
    return ok ? 0 : 1;
}
