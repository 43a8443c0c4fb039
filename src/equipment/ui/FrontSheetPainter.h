#pragma once

#include "FrontSheet.h"

#include <QString>

// Lays out and draws a FrontSheet: the title at the top, then a column per rack with its caption
// and its blocks, each block's caption above its framed front; a position without a block is a
// dashed box. The same drawing goes to the screen, to SVG and to PDF; the files are written whole
// or not at all.
namespace FrontSheetPainter {

QSize size(const FrontSheet &sheet);
void paint(QPainter &painter, const FrontSheet &sheet);

// False with the reason when the file cannot be written.
bool exportSvg(const FrontSheet &sheet, const QString &path, QString *error = nullptr);
bool exportPdf(const FrontSheet &sheet, const QString &path, QString *error = nullptr);

} // namespace FrontSheetPainter
