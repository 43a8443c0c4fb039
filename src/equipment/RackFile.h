#pragma once

#include "TStativ.h"

#include <QString>
#include <QStringView>
#include <optional>

class ProgramDir;

// Rack files as the workstation reads them: the mappings from the file's codes to the rack
// description, and LoadRackFile. The editor's own reading and writing rules live with the editor.
namespace RackFile {

// The block kind of a block type code; codes outside 0..10 give kind 0.
quint8 blockKindFromTypeCode(qint32 code);
// "MTX32", "MTX128", "PNV", ...; empty for kind 0 and unknown kinds.
QString blockKindName(quint8 kind);
// The charge type of a charge's "type": codes 1 to 9 are kept, anything else becomes 0.
quint8 chargeTypeFromCode(qint32 code);

// The charge numbers a block of this kind keeps, inclusive; nothing when it keeps none.
struct NumRange {
    int first;
    int last;
};
std::optional<NumRange> chargeNumRange(quint8 kind);

// Module numbers in "numbL"/"numbR": the value modulo 1000 is the module, a value of 1000 or more
// is its slave half. Negative values name no module (moduleNumberOf gives -1).
int moduleNumberOf(qint32 numb);
bool isSlaveHalf(qint32 numb);

// A hexadecimal attribute value ("facil"): hexadecimal digits with optional surrounding
// whitespace; XmlError with the conversion message for anything else, the empty text included.
quint32 hexValue(const QString &text);

// The largest rack file read: a rack file of a real exchange holds a few hundred blocks (some
// hundred kilobytes); a file beyond this is no rack description and would only hold the program.
inline constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;

// Fills an empty description from the rack file at path; a missing file leaves it untouched.
// Raises XmlError for a file larger than kMaxFileSize, a file the parser rejects, a missing
// "stativ" or a "facil" that is not hexadecimal; the blocks completely read before that stay in
// the description.
void LoadRackFile(TStativ &stativ, const QString &path);
// The same for a file name from the servers file, taken against the station directory (a name
// written on Windows is mapped there).
void LoadRackFile(TStativ &stativ, const ProgramDir &dir, const QString &fileName);

// The description as zelvar-rack prints it: "count=.. rowCount=..", then for every block in list
// order "block row=.. col=.. kind=.. numbL=.. numbR=..", each followed by its charge entries that
// are not all 0 ("  charge num=.. type=.. facil=<2 hex digits> status=.."); lines end in LF.
QString describe(const TStativ &stativ);

} // namespace RackFile
