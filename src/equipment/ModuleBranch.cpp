/*
 * Builds the children of a module's node in the equipment tree, in one of two ways. The MTX forms
 * walk the module's subscriber records in the order given, turn each line number into a block,
 * board and line place, and create each node the first time a record lands on it. The LBR8 form
 * reads the module's 18 slot type codes and builds one block holding a board per occupied slot,
 * with its lines. Both build under a temporary holder node and move its children into the returned
 * Branch. Module and server flags are only set in the Branch; writing them into the tree is left
 * to whoever applies it.
 */
#include "ModuleBranch.h"

#include "BoardTypes.h"
#include "EquipmentStrings.h"
#include "app/ModuleRegistry.h"

namespace ModuleBranch {

namespace {

using M = EquipmentTreeModel;

// Two spellings of true are written. Block, module and server flags and every LBR8 flag take
// "True", while MTX boards, MTX lines and the diagnostics board take "true".
const QString kTrueFlag = QStringLiteral("True");
const QString kTrueValue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// Writes "false" into each listed column of the node.
void setFalse(Node *n, std::initializer_list<int> columns)
{
    for (int c : columns)
        n->text[size_t(c)] = kFalse;
}

// For example, position 3 gives the board position label followed by ": 3".
QString boardPosition(int position) { return S(equipment::kBoardPosition) + QStringLiteral(": ") + QString::number(position); }

// Texts that many nodes of a branch carry alike, made once per build so that the nodes share them
// (a module has up to 2,048 line nodes).
struct SharedTexts {
    // Indexes 0..31 cover every line of a 32-line board and every LBR8 slot (0..17), so most nodes
    // share these strings.
    std::array<QString, 32> keys;
    std::array<QString, 32> linePositions;

    SharedTexts()
    {
        for (int i = 0; i < 32; ++i) {
            keys[size_t(i)] = QString::number(i);
            linePositions[size_t(i)] = S(equipment::kLinePosition) + QString::number(i, 16).toUpper();
        }
    }
    // A number outside 0..31 gets a new string rather than a shared one, with the same text.
    QString key(int n) const { return n >= 0 && n < 32 ? keys[size_t(n)] : QString::number(n); }
    QString linePosition(int n) const
    {
        return n >= 0 && n < 32 ? linePositions[size_t(n)] : S(equipment::kLinePosition) + QString::number(n, 16).toUpper();
    }
};

// What an MTX line record is: its block, board and line positions and the names of a new block.
struct MtxPlace {
    int block, board, line;
    bool gmv640;
};

MtxPlace placeOf(int n, bool mtx128, quint8 lineBoardType)
{
    if (mtx128 && (lineBoardType == 1 || lineBoardType == 2))
        return {n / 320, (n % 320) / 32, n % 32, true};
    return {n / 128, (n % 128) / 16, n % 16, false};
}

// Holds the MTX32 and MTX128 building in one place. A block, board or line place that already has
// a node adds nothing, so a second record with the same line number only changes no node.
Branch buildMtx(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber, bool mtx128,
                const std::vector<int> &positions)
{
    Branch branch;
    Node holder; // the module node's stand-in while the branch is built
    const SharedTexts shared;
    const QString lineName = BoardTypes::lineName(BoardTypes::kMtxLineName);
    bool wholeSet = false;
    bool lineMark = false;
    for (const int pos : positions) {
        // Stale or foreign positions are skipped, so a caller's position list may include records
        // of other modules or indexes past the end.
        if (pos < 0 || pos >= registry.subscriberCount())
            continue;
        const TSubscrCollectionItem &r = registry.subscriber(pos);
        if (r.moduleIndex != moduleIndex)
            continue;
        // The line number is read as unsigned 16-bit, so a negative value becomes 0..65535 and
        // never yields a negative block or board.
        const int n = quint16(r.lineNumber);
        const MtxPlace place = placeOf(n, mtx128, r.lineBoardType);
        // These become true only when this record created a new block or board. Records that land
        // on existing nodes raise no flags.
        bool raisedSet = false;
        bool raisedLine = false;

        Node *block = holder.childByKey(place.block);
        if (!block) {
            block = holder.addChild();
            block->text[M::ColKey] = QString::number(place.block);
            // The block keeps the packet number of the first record that created it.
            block->text[M::ColTgNr] = QString::number(r.packetNumber);
            block->text[M::ColName] = S(place.gmv640 ? equipment::kBlockGmv640 : equipment::kBlockPnv1);
            // The 32-line form writes the block's number after a blank, the 128-line form after a colon.
            block->text[M::ColPosition] =
                S(equipment::kBlockGmv) + (mtx128 ? QStringLiteral(": ") : QStringLiteral(" ")) + QString::number(place.block);
            setFalse(block, {M::ColCheckSet, M::ColCheckLine});
            block->icon = M::IconBlock;

            Node *control = block->addChild();
            // The 16-line form always takes the LBR8 control name. The 128-line form picks the
            // LBR9 name for GMV640 blocks and the plain control name for the others.
            control->text[M::ColName] = S(!mtx128 ? equipment::kControlLbr8
                                                  : place.gmv640 ? equipment::kControlLbr9 : equipment::kControlLbr);
            setFalse(control, {M::ColFlagSet, M::ColFlagLine});
            control->icon = M::IconBoard;

            // Every block gets a diagnostics board. Its set flag is true and its line flag false,
            // so creating a block raises only the whole-set flag.
            Node *kuv = block->addChild();
            kuv->text[M::ColName] = BoardTypes::boardName(BoardTypes::kDiagnostics);
            kuv->text[M::ColTezType] = QString::number(BoardTypes::kDiagnostics);
            kuv->text[M::ColFlagSet] = kTrueValue;
            kuv->text[M::ColFlagLine] = kFalse;
            setFalse(kuv, {M::ColCheckSet, M::ColCheckLine});
            kuv->icon = M::IconBoard;
            raisedSet = true;
        }

        Node *board = block->childByKey(place.board);
        if (!board) {
            // GMV640 blocks hold 32-line boards and the other blocks 16-line boards, matching the
            // divisors used in placeOf.
            const int type = place.gmv640 ? BoardTypes::kSubscriber32 : BoardTypes::kSubscriber16;
            board = block->addChild();
            board->text[M::ColKey] = shared.key(place.board);
            board->text[M::ColName] = BoardTypes::boardName(type);
            board->text[M::ColTezType] = QString::number(type);
            board->text[M::ColPosition] = boardPosition(place.board);
            board->text[M::ColFlagSet] = kTrueValue;
            board->text[M::ColFlagLine] = kTrueValue;
            setFalse(board, {M::ColCheckSet, M::ColCheckLine});
            board->icon = M::IconBoard;
            raisedSet = true;
            raisedLine = true;
        }

        // The line node takes its directory number from the first record that lands on it. The
        // directory text is left empty when no DirectoryNumber function is given.
        if (!board->childByKey(place.line)) {
            Node *line = board->addChild();
            line->text[M::ColKey] = shared.key(place.line);
            line->text[M::ColName] = lineName;
            setFalse(line, {M::ColCheckSet, M::ColCheckLine});
            line->text[M::ColFlagSet] = kTrueValue;
            line->text[M::ColFlagLine] = kTrueValue;
            line->icon = M::IconLine;
            line->text[M::ColDirectory] = directoryNumber ? directoryNumber(r) : QString();
            line->text[M::ColPosition] = shared.linePosition(place.line);
            line->text[M::ColLine] = hex2(n);
        }

        // The block's flag is raised here, after its children exist. wholeSet and lineMark carry
        // the raise on to the module and server.
        if (raisedSet) {
            block->text[M::ColFlagSet] = kTrueFlag;
            wholeSet = true;
        }
        if (raisedLine) {
            block->text[M::ColFlagLine] = kTrueFlag;
            lineMark = true;
        }
    }
    // When no record of the module is found, blocks is empty and all four flags stay unset, so the
    // module and server columns keep their texts.
    branch.blocks = std::move(holder.children);
    if (wholeSet)
        branch.moduleFlagSet = branch.serverFlagSet = kTrueFlag;
    if (lineMark)
        branch.moduleFlagLine = branch.serverFlagLine = kTrueFlag;
    return branch;
}

} // namespace

QString hex2(int n) { return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper(); }

// Index order in the registry's subscriber list is taken as creation order. Every record is
// scanned once.
std::vector<int> creationOrder(const ModuleRegistry &registry, int moduleIndex)
{
    std::vector<int> positions;
    for (int pos = 0; pos < registry.subscriberCount(); ++pos)
        if (registry.subscriber(pos).moduleIndex == moduleIndex)
            positions.push_back(pos);
    return positions;
}

Branch buildMtx32(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber)
{
    return buildMtx(registry, moduleIndex, directoryNumber, false, creationOrder(registry, moduleIndex));
}

Branch buildMtx32(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber,
                  const std::vector<int> &positions)
{
    return buildMtx(registry, moduleIndex, directoryNumber, false, positions);
}

Branch buildMtx128(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber)
{
    return buildMtx(registry, moduleIndex, directoryNumber, true, creationOrder(registry, moduleIndex));
}

Branch buildMtx128(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber,
                   const std::vector<int> &positions)
{
    return buildMtx(registry, moduleIndex, directoryNumber, true, positions);
}

std::array<quint8, 18> lbr8SlotTypes(const ModuleRegistry &registry, int moduleIndex)
{
    // An invalid module index returns 18 zero codes.
    std::array<quint8, 18> types{};
    if (!registry.isValidIndex(moduleIndex))
        return types;
    const auto &area = registry.module(moduleIndex).lbr8Area;
    // Slots 0..15 come from consecutive bytes at Lbr8SlotTypes, and slots 16 and 17 from the two
    // bytes at Lbr8ExtraTypes.
    for (int s = 0; s < 16; ++s)
        types[size_t(s)] = area[size_t(TModulesCollectionItem::Lbr8SlotTypes + s)];
    types[16] = area[TModulesCollectionItem::Lbr8ExtraTypes];
    types[17] = area[TModulesCollectionItem::Lbr8ExtraTypes + 1];
    return types;
}

Branch buildLbr8(const ModuleRegistry &registry, int moduleIndex, const DirectoryNumber &directoryNumber)
{
    Branch branch;
    if (!registry.isValidIndex(moduleIndex))
        return branch;
    const TModulesCollectionItem &m = registry.module(moduleIndex);
    // Line numbers of slot s start at s * perSlot. With 16 lines per slot, slot 2 starts at 0x20.
    const int perSlot = m.linesPerSlot;
    const std::array<quint8, 18> types = lbr8SlotTypes(registry, moduleIndex);
    const SharedTexts shared;

    Node holder;
    Node *block = holder.addChild();
    block->text[M::ColTgNr] = QStringLiteral("0");
    block->text[M::ColKey] = QStringLiteral("0");
    block->text[M::ColName] = S(equipment::kBlockGmv);
    block->text[M::ColPosition] = S(equipment::kBlockGmv) + QStringLiteral(": 0");
    setFalse(block, {M::ColCheckSet, M::ColCheckLine});
    block->icon = M::IconBlock;
    Node *control = block->addChild();
    control->text[M::ColName] = S(equipment::kControlLbr8);
    setFalse(control, {M::ColFlagSet, M::ColFlagLine});
    control->icon = M::IconBoard;

    // Without the diagnostics board no test can be ordered anywhere in the branch.
    bool kuvPresent = false;
    for (quint8 t : types)
        kuvPresent = kuvPresent || t == BoardTypes::kDiagnostics;

    // These gather every board's own flags, before the diagnostics check, for the block, module
    // and server.
    bool anySet = false;
    bool anyLine = false;
    for (int s = 0; s < 18; ++s) {
        const int t = types[size_t(s)];
        if (BoardTypes::isEmptySlot(t))
            continue;
        const BoardTypes::Lbr8Board kind = BoardTypes::lbr8Board(t);
        Node *board = block->addChild();
        board->text[M::ColName] = BoardTypes::boardName(t);
        board->text[M::ColTezType] = QString::number(t);
        board->text[M::ColPosition] = s < 16 ? boardPosition(s) : S(equipment::kExtraSlot) + QString::number(s - 16);
        setFalse(board, {M::ColCheckSet, M::ColCheckLine});
        board->icon = M::IconBoard;
        board->text[M::ColKey] = shared.key(s);

        bool boardSet = false;
        bool boardLine = false;
        // A board without lines takes its flags straight from its kind. They are still cleared at
        // the end of the slot when no diagnostics board is present.
        if (kind.lines == 0) {
            boardSet = kind.wholeSetTest;
            boardLine = kind.lineTest;
        } else {
            const int c = kind.lines - 1;
            const QString lineName = BoardTypes::lineName(t);
            // For example, slot 2 with perSlot 16 and 16 lines shows "20-2F".
            board->text[M::ColLine] = hex2(s * perSlot) + u'-' + hex2(s * perSlot + c);
            for (int j = 0; j <= c; ++j) {
                Node *line = board->addChild();
                line->text[M::ColName] = lineName;
                setFalse(line, {M::ColCheckSet, M::ColCheckLine});
                line->icon = M::IconLine;
                int n = j;
                // Lines of the two further slots keep the local number j and get no directory
                // text. Lines of slots 0..15 show "-" when no record matches or no DirectoryNumber
                // function is given.
                if (s < 16) {
                    n = s * perSlot + j;
                    const int pos = registry.findSubscriber(moduleIndex, n);
                    line->text[M::ColDirectory] = pos >= 0 && directoryNumber ? directoryNumber(registry.subscriber(pos))
                                                                              : QStringLiteral("-");
                }
                line->text[M::ColPosition] = shared.linePosition(j);
                line->text[M::ColLine] = hex2(n);
                const bool set = kind.wholeSetTest && kuvPresent;
                const bool lineTest = kind.lineTest && kuvPresent;
                line->text[M::ColFlagSet] = set ? kTrueFlag : kFalse;
                line->text[M::ColFlagLine] = lineTest ? kTrueFlag : kFalse;
                boardSet = boardSet || set;
                boardLine = boardLine || lineTest;
            }
        }
        board->text[M::ColFlagSet] = boardSet && kuvPresent ? kTrueFlag : kFalse;
        board->text[M::ColFlagLine] = boardLine && kuvPresent ? kTrueFlag : kFalse;
        anySet = anySet || boardSet;
        anyLine = anyLine || boardLine;
    }

    // The module flag is always written, "True" or "false". The server flags are only ever raised,
    // never lowered, since a server may hold other modules.
    if (anySet && kuvPresent) {
        block->text[M::ColFlagSet] = kTrueFlag;
        branch.moduleFlagSet = branch.serverFlagSet = kTrueFlag;
    } else {
        block->text[M::ColFlagSet] = kFalse;
        branch.moduleFlagSet = kFalse;
    }
    if (anyLine && kuvPresent) {
        block->text[M::ColFlagLine] = kTrueFlag;
        branch.moduleFlagLine = branch.serverFlagLine = kTrueFlag;
    } else {
        block->text[M::ColFlagLine] = kFalse;
        branch.moduleFlagLine = kFalse;
    }
    setFalse(block, {M::ColCheckSet, M::ColCheckLine});
    branch.blocks = std::move(holder.children);
    return branch;
}

} // namespace ModuleBranch
