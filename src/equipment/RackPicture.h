#pragma once

#include <QString>

class ProgramDir;

// Pictures named by rack files. A file keeps the picture's full path as the editor saw it, maybe a
// Windows path of another machine; only its base name is used, looked up in the station's
// Front/tez/ and then Front/, so that a rack file cannot make a program open an arbitrary file.
namespace RackPicture {

// The existing picture file for a "PicFullFileName" value, or empty when there is none or the
// name contains "..".
QString resolve(const ProgramDir &dir, const QString &picFullFileName);

} // namespace RackPicture
