// equipment-art DIR: draws the pictures of the equipment tab and writes them as PNG files into DIR,
// under the names the workstation's resources use (block-NN.png, tree-NN.png, lamp-N.png).

#include "EquipmentArt.h"

#include "equipment/BlockPictures.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: equipment-art DIR\n");
        return 2;
    }
    const QDir dir(args[1]);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(args[1]));
        return 1;
    }
    auto save = [&](const QPixmap &picture, const QString &name) {
        if (picture.save(dir.filePath(name), "PNG"))
            return true;
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dir.filePath(name)));
        return false;
    };
    bool ok = true;
    for (int i = 0; i < BlockPictures::kCount; ++i)
        ok &= save(EquipmentArt::blockPicture(i), QStringLiteral("block-%1.png").arg(i, 2, 10, QLatin1Char('0')));
    for (const int i : EquipmentArt::kTreePictures)
        ok &= save(EquipmentArt::treePicture(i), QStringLiteral("tree-%1.png").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 3; ++i)
        ok &= save(EquipmentArt::lamp(i), QStringLiteral("lamp-%1.png").arg(i));
    return ok ? 0 : 1;
}
