// Answer frames of an MTX128 module during its full read: the type signature, board types, the
// 256-entry tables, the 640-line groups (MtxReply.h tells how the input is taken).

#include "MtxReply.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return fuzz::mtxReplyInput(data, size, true); }
