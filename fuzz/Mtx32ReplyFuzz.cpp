// Answer frames of an MTX32 module during its full read (MtxReply.h tells how the input is taken).

#include "MtxReply.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return fuzz::mtxReplyInput(data, size, false); }
