#pragma once

#include "RackDocument.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TXMLNode;

// Rack files as the editor writes and reads them. The editor is the only program that writes
// them; the workstation reads them with its own rules (RackFile).
namespace RackDocumentFile {

// Places the boards of a block type's preset into a block read from a file and stores the type
// (types without a preset store nothing). The block already holds its file's slot count of empty
// slots; the function must stay within them.
using BlockPresetFunction = std::function<void(RackBlock &block, quint8 typeCode)>;

// Which slots of a block are exported as charges: slots first..last (inclusive), charge number
// slot - numOffset, the facility as two hex digits or, in the second range of HRT and DRQM/DRQC
// blocks, the text "0".
struct ExportRange {
    int firstSlot;
    int lastSlot;
    int numOffset;
    bool facilAsHex;
};
std::vector<ExportRange> exportRanges(quint8 typeCode);

// "numbR": "100" followed by the digits of the module number, the slave half of the same module.
QString numbR(quint8 moduleNumber);

// The document tree of a rack file: "stativ" (count, rowCount, ver "m2"), a "block" per block,
// rack by rack, and a "charge" per exported board.
std::unique_ptr<TXMLNode> buildRackXml(const RackDocument &document);
// Writes the rack file, replacing the file atomically. False with the reason on failure.
bool SaveRackDocument(const RackDocument &document, const QString &fileName, QString *error = nullptr);

// Reads a parsed rack file into a new document, applying the presets of the block types before the
// file's charges. Nothing, with the message to show, when "stativ" or "ver" is missing, a block
// lacks a usable row, col, type (0 to 255) or ChargeCount, or a facility is not hexadecimal.
// Blocks may come in any order; what the editor reads but cannot keep as given is listed in
// warnings: block types it does not know (kept as they are), charges outside their block's slots
// (left out) and positions described twice (the last description is kept).
std::optional<RackDocument> readRackXml(const TXMLNode &document, const BlockPresetFunction &applyPreset,
                                        QString *error = nullptr, QStringList *warnings = nullptr);
// Opens a rack file: the parser's message on malformed XML, otherwise as readRackXml. The caller's
// document is untouched on failure.
std::optional<RackDocument> OpenRackDocument(const QString &fileName, const BlockPresetFunction &applyPreset,
                                             QString *error = nullptr, QStringList *warnings = nullptr);

} // namespace RackDocumentFile
