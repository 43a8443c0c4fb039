/*
 * Every editing command builds its result through edit(). edit copies the current State, lets a
 * lambda change the copy or refuse, and pushes an Edit that holds the states before and after.
 * QUndoStack::push runs redo at once, and redo calls restore, which installs the state and emits
 * the change signals. Checks that refuse a command return before anything is pushed. open and
 * newDocument replace the document directly, and startHistory then clears the stack. The file name
 * is kept out of both the history and the comparisons.
 */
#include "RackEditor.h"

#include "BlockPresets.h"
#include "EditorStrings.h"
#include "RackDocumentChecks.h"
#include "RackDocumentFile.h"

#include <QUndoCommand>

// One step of the history: the document and selection before and after a command.
class RackEditor::Edit : public QUndoCommand {
public:
    // mergeId becomes id(). Qt only tries to merge commands whose ids are equal and not -1, so
    // only module-number steps ever merge.
    Edit(RackEditor &editor, const QString &text, State before, State after, int mergeId)
        : QUndoCommand(text), editor_(editor), before_(std::move(before)), after_(std::move(after)), merge_id_(mergeId)
    {
    }
    void undo() override { editor_.restore(before_); }
    void redo() override { editor_.restore(after_); }
    int id() const override { return merge_id_; }
    // The cast relies on every command on this stack being an Edit. The next step merges only when
    // it starts on the block this step ends on; this step then takes that step's end state as its
    // own.
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const Edit *>(other);
        if (next->before_.rack != after_.rack || next->before_.block != after_.block)
            return false;
        after_ = next->after_;
        // Steps that cancel each other out leave nothing to undo.
        setObsolete(after_.document == before_.document);
        return true;
    }

private:
    RackEditor &editor_;
    State before_;
    State after_;
    int merge_id_;
};

namespace {
// Up and down share one id, so alternating presses merge into a single step.
constexpr int kMergeModuleNumber = 1;
} // namespace

RackEditor::RackEditor(const ProgramDir &dir, QObject *parent)
    : QObject(parent), dir_(dir), document_(RackDocument::single())
{
    // Clean state on the stack means unmodified, so the signal sends the inverse of clean.
    connect(&undo_, &QUndoStack::cleanChanged, this, [this](bool clean) { Q_EMIT modifiedChanged(!clean); });
}

RackEditor::~RackEditor()
{
    // The commands refer to the editor: they go first.
    undo_.clear();
}

quint8 RackEditor::typeOfListEntry(int entry)
{
    // An entry outside the list gives 0.
    return entry >= 0 && entry < int(BlockPresets::kTypeList.size()) ? BlockPresets::kTypeList[size_t(entry)] : 0;
}

void RackEditor::selectRack(int index)
{
    if (index < 0 || index >= int(document_.racks.size()))
        return;
    rack_ = index;
    // The block resets to 0 because the newly selected rack may have fewer blocks.
    block_ = 0;
    Q_EMIT selectionChanged();
}

void RackEditor::selectBlock(int index)
{
    if (index < 0 || index >= int(rack().blocks.size()))
        return;
    block_ = index;
    Q_EMIT selectionChanged();
}

void RackEditor::restore(const State &s)
{
    // Restoring keeps the current name, so undoing past a save under a new name does not bring the
    // old name back.
    const QString fileName = document_.fileName; // the file is not part of the history
    document_ = s.document;
    document_.fileName = fileName;
    rack_ = s.rack;
    block_ = s.block;
    Q_EMIT documentChanged();
    Q_EMIT selectionChanged();
}

// change returns false to refuse. The fileName copy makes the comparison ignore the name. A change
// that leaves the document equal also returns false and pushes nothing. Selection changes alone
// are not compared, so they never become history steps.
bool RackEditor::edit(const QString &text, const std::function<bool(State &)> &change, int mergeId)
{
    State after = state();
    if (!change(after))
        return false;
    after.document.fileName = document_.fileName;
    if (after.document == document_)
        return false;
    // The state taken here is still the one before the change; push then applies after through
    // redo.
    undo_.push(new Edit(*this, text, state(), std::move(after), mergeId));
    return true;
}

// All four signals are emitted so that every view refreshes after a wholesale replacement, and the
// document is reported as unmodified.
void RackEditor::startHistory()
{
    undo_.clear();
    Q_EMIT documentChanged();
    Q_EMIT selectionChanged();
    Q_EMIT fileNameChanged(document_.fileName);
    Q_EMIT modifiedChanged(false);
}

void RackEditor::newDocument()
{
    document_ = RackDocument::single(new_block_slots_);
    rack_ = 0;
    block_ = 0;
    startHistory();
}

// A new rack's block always uses the default slot count, not the last chosen type's.
bool RackEditor::addRack()
{
    return edit(S(front_editor::kEditAddRack), [](State &s) {
        if (int(s.document.racks.size()) >= RackDocument::kMaxRacks)
            return false;
        Rack rack;
        rack.blocks.push_back(RackBlock::fresh());
        s.document.racks.push_back(std::move(rack));
        s.rack = int(s.document.racks.size()) - 1;
        s.block = 0;
        return true;
    });
}

bool RackEditor::removeLastRack()
{
    return edit(S(front_editor::kEditRemoveRack), [](State &s) {
        if (s.document.racks.size() <= 1)
            return false;
        s.document.racks.pop_back();
        s.rack = int(s.document.racks.size()) - 1;
        s.block = 0;
        return true;
    });
}

bool RackEditor::addBlock()
{
    const int slotCount = new_block_slots_;
    // The slot count is captured by value when the command is issued.
    return edit(S(front_editor::kEditAddBlock), [slotCount](State &s) {
        auto &blocks = s.document.racks[size_t(s.rack)].blocks;
        if (int(blocks.size()) >= RackDocument::kMaxBlocks)
            return false;
        blocks.push_back(RackBlock::fresh(slotCount));
        s.block = int(blocks.size()) - 1;
        return true;
    });
}

bool RackEditor::removeLastBlock()
{
    return edit(S(front_editor::kEditRemoveBlock), [](State &s) {
        auto &blocks = s.document.racks[size_t(s.rack)].blocks;
        if (blocks.size() <= 1)
            return false;
        blocks.pop_back();
        // The current block is clamped only when it was the removed one.
        if (s.block >= int(blocks.size()))
            s.block = int(blocks.size()) - 1;
        return true;
    });
}

bool RackEditor::moduleNumberUp()
{
    return edit(S(front_editor::kEditModuleNumber), [](State &s) {
        quint8 &m = s.document.racks[size_t(s.rack)].blocks[size_t(s.block)].moduleNumber;
        // Both limits refuse instead of wrapping around.
        if (m == 255)
            return false;
        ++m;
        return true;
    }, kMergeModuleNumber);
}

bool RackEditor::moduleNumberDown()
{
    return edit(S(front_editor::kEditModuleNumber), [](State &s) {
        quint8 &m = s.document.racks[size_t(s.rack)].blocks[size_t(s.block)].moduleNumber;
        if (m == 0)
            return false;
        --m;
        return true;
    }, kMergeModuleNumber);
}

bool RackEditor::chooseBlockType(quint8 code)
{
    if (!BlockPresets::hasPreset(code))
        return false;
    // The slot count for new blocks changes even when the edit itself makes no difference to the
    // document.
    new_block_slots_ = BlockPresets::slotCountFor(code);
    const ProgramDir dir = dir_;
    // dir is captured as a copy, so the lambda does not refer to the editor's member.
    return edit(S(front_editor::kEditBlockType), [code, dir](State &s) {
        RackBlock &b = s.document.racks[size_t(s.rack)].blocks[size_t(s.block)];
        const quint8 module = b.moduleNumber;
        b = RackBlock::fresh(BlockPresets::slotCountFor(code));
        b.moduleNumber = module;
        BlockPresets::apply(b, code, dir);
        return true;
    });
}

// The height check compares only against the block's last board. An empty block, or a last board
// with height 0, accepts any height. For example, a board spanning 2 columns placed at column 23
// of a 24-slot block gives 23 + 2 > 24, so the result is OutOfRange.
RackEditor::PlaceResult RackEditor::placeBoard(const TEZ &entry, int column)
{
    const RackBlock &b = block();
    const int last = b.lastBoard();
    const qint32 h = last >= 0 ? b.slotRecords[size_t(last)].height : 0;
    if (h != 0 && h != entry.height)
        return PlaceResult::HeightMismatch;
    const int span = entry.span();
    if (column < 0 || column + span > b.slotCount())
        return PlaceResult::OutOfRange;
    for (int c = column; c < column + span; ++c)
        if (b.occupied(c))
            return PlaceResult::Occupied;
    // Capturing entry by reference is sound here because edit runs the lambda before placeBoard
    // returns. The board is stored only in its first column.
    edit(S(front_editor::kEditPlaceBoard), [&entry, column](State &s) {
        s.document.racks[size_t(s.rack)].blocks[size_t(s.block)].slotRecords[size_t(column)] = entry;
        return true;
    });
    return PlaceResult::Placed;
}

bool RackEditor::removeBoard(int column)
{
    // boardAt maps any covered column to the slot of the board that covers it; that whole slot is
    // reset.
    const int slot = block().boardAt(column);
    if (slot < 0)
        return false;
    return edit(S(front_editor::kEditRemoveBoard), [slot](State &s) {
        s.document.racks[size_t(s.rack)].blocks[size_t(s.block)].slotRecords[size_t(slot)] = TEZ::fresh();
        return true;
    });
}

int RackEditor::packetStartValue(int slot) const
{
    // An out-of-range slot and the unset facility 0xFF both start the panel at 0x7F.
    if (slot < 0 || slot >= block().slotCount())
        return 0x7F;
    const quint8 facil = block().slotRecords[size_t(slot)].facil;
    return facil == 0xFF ? 0x7F : facil;
}

RackEditor::PacketResult RackEditor::setPacketNumber(int slot, int value)
{
    // Only slots 11 and 12 are accepted, and only if the block actually has them.
    if ((slot != 11 && slot != 12) || slot >= block().slotCount() || value < 0 || value > 0x7F)
        return PacketResult::OutOfRange;
    if (!block().slotRecords[size_t(slot)].holdsBoard())
        return PacketResult::NoBoard;
    const int module = block().moduleNumber;
    for (size_t r = 0; r < document_.racks.size(); ++r) {
        const Rack &rack = document_.racks[r];
        for (size_t b = 0; b < rack.blocks.size(); ++b) {
            const RackBlock &other = rack.blocks[b];
            // Every PNV1 block with the same module number is searched, in any rack, including the
            // current block when it is PNV1. For example, with module 3 and slot 11 of another
            // such block holding a type-2 board with facility 5, setting 5 on slot 12 gives
            // Conflict.
            if (other.type != BlockPresets::kPNV1 || other.moduleNumber != module)
                continue;
            for (int s : {11, 12}) {
                // Skipping the slot being edited means that setting the value it already has is
                // not a conflict.
                if (s >= other.slotCount() || (int(r) == rack_ && int(b) == block_ && s == slot))
                    continue;
                const TEZ &t = other.slotRecords[size_t(s)];
                if (t.holdsBoard() && t.chargeType == 2 && t.facil == value)
                    return PacketResult::Conflict;
            }
        }
    }
    edit(S(front_editor::kEditPacket), [slot, value](State &s) {
        s.document.racks[size_t(s.rack)].blocks[size_t(s.block)].slotRecords[size_t(slot)].facil = quint8(value);
        return true;
    });
    return PacketResult::Set;
}

bool RackEditor::showsPackets(const RackBlock &block)
{
    return block.type == BlockPresets::kPNV1 || block.type == BlockPresets::kGMV640;
}

bool RackEditor::showsModuleNumber(const RackBlock &block)
{
    const int last = block.lastBoard();
    if (last < 0)
        return false;
    const QString &name = block.slotRecords[size_t(last)].name;
    return name != QLatin1String("FWZ") && name != QLatin1String("DRQM");
}

int RackEditor::pictureRowHeight(const RackBlock &block)
{
    const int last = block.lastBoard();
    // A last board of height 3 halves the row.
    return last >= 0 && block.slotRecords[size_t(last)].height == 3 ? 125 : 250;
}

bool RackEditor::open(const QString &path, QString *error, QStringList *warnings)
{
    QStringList found;
    const ProgramDir dir = dir_;
    // Presets are applied through BlockPresets::applyRead, with a copy of the program directory.
    std::optional<RackDocument> read = RackDocumentFile::OpenRackDocument(
        path, [dir](RackBlock &b, quint8 code) { BlockPresets::applyRead(b, code, dir); }, error, &found);
    if (!read)
        return false;
    document_ = std::move(*read);
    rack_ = 0;
    block_ = 0;
    const QStringList missing = RackDocumentChecks::missingPictures(document_, dir_);
    // All missing pictures are joined into one warning line, after the file's own warnings.
    if (!missing.isEmpty())
        found << S(front_editor::kPicturesMissing).arg(missing.join(QStringLiteral(", ")));
    // Warnings are replaced, not appended to, and only on success.
    if (warnings)
        *warnings = found;
    startHistory();
    return true;
}

bool RackEditor::save(const QString &path, QString *error)
{
    // The name and the clean mark change only after a successful write.
    if (!RackDocumentFile::SaveRackDocument(document_, path, error))
        return false;
    document_.fileName = path;
    undo_.setClean();
    Q_EMIT fileNameChanged(path);
    return true;
}

// The history and the modified state are left unchanged.
void RackEditor::clearFileName()
{
    document_.fileName.clear();
    Q_EMIT fileNameChanged(QString());
}

QStringList RackEditor::checksBeforeSave() const { return RackDocumentChecks::check(document_, dir_); }
