#pragma once

#include "platform/ProgramDir.h"

#include <QHash>
#include <QPixmap>
#include <QString>

// The board pictures the editor shows, loaded once each. A picture is found by the base name of its
// "PicFullFileName" in the station's Front/tez and then Front folder (a rack file cannot make the
// editor open any other file); a name that finds nothing gives a null picture.
class PictureCache {
public:
    explicit PictureCache(const ProgramDir &dir) : dir_(dir) {}

    QPixmap picture(const QString &picFullFileName);
    void clear() { pictures_.clear(); }

private:
    ProgramDir dir_;
    QHash<QString, QPixmap> pictures_;
};
