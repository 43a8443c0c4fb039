#pragma once

#include "RackDocument.h"

#include <QStringList>

class ProgramDir;

// What the editor checks before it saves a document, so that the technician learns what the rack
// file will not hold or the workstation cannot use. Each problem is one line naming the rack, the
// block and the slot:
// - a board without a charge type that is not one of its block type's preset boards (the file
//   keeps charges only);
// - a charge outside the slots that its block type writes (slot 24 of a GMV640 block, the edges of
//   a PNV1 block, ...);
// - a LBR board of a PNV1 block whose module and packet number another LBR board has too (the
//   workstation matches board reports by that pair);
// - a LBR board of a PNV1 block without a packet number.
namespace RackDocumentChecks {

QStringList check(const RackDocument &document, const ProgramDir &dir);

// The picture files the document's boards name that the station does not have (base names, each
// once, in document order).
QStringList missingPictures(const RackDocument &document, const ProgramDir &dir);

} // namespace RackDocumentChecks
