// The rack-file reader: any bytes as a server's rack file, read as the workstation reads it (the
// XML parser, then the rack description), described as zelvar-rack prints it, and taken as the
// module registry and the board reports take a description: the blocks of every position, the
// kits a module polls, the board states set.

#include "FuzzSupport.h"

#include "app/ModuleRegistry.h"
#include "equipment/RackFile.h"
#include "equipment/RackPositions.h"
#include "equipment/TStativ.h"
#include "xml/XmlError.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchStation station;
    fuzz::check(station.write(QStringLiteral("Stativ1.xml"), fuzz::bytes(data, size)), "cannot write the rack file");
    TStativ stativ;
    try {
        RackFile::LoadRackFile(stativ, station.dir(), QStringLiteral("Stativ1.xml"));
    } catch (const XmlError &e) {
        (void)e.message();   // the blocks read before the fault stay
    }
    (void)RackFile::describe(stativ);
    const std::vector<ModuleRegistry::RackBlock> blocks = rackPositionBlocks(&stativ);
    for (int module = 0; module < 64; ++module)
        (void)ModuleRegistry::polledKits(blocks, module);
    for (const auto &b : stativ.blocks) {
        fuzz::check(b->owner == &stativ, "a block owned by another description");
        fuzz::check(stativ.FindBlock(b->row, b->col) != nullptr, "a block its own position does not find");
        if (b->numbL >= 0)
            (void)stativ.SetChargeStatus(RackFile::moduleNumberOf(b->numbL), b->charges[0].facility, 1);
    }
    return 0;
}
