// The copy-data record that a second start of the program hands to the running copy over the
// local socket (two numbers and a text): any bytes as the record's data, read as the running copy
// reads it. What is read, handed over again, reads the same.

#include "FuzzSupport.h"

#include "platform/SingleInstance.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto first = SingleInstance::parseCopyData(fuzz::bytes(data, size));
    if (!first)
        return 0;
    const auto record = SingleInstance::buildCopyData({QString::number(first->first), QString::number(first->second), first->text});
    fuzz::check(record.has_value(), "a record read cannot be handed over again");
    const auto second = SingleInstance::parseCopyData(*record);
    fuzz::check(second && second->first == first->first && second->second == first->second,
                "the numbers handed over again read otherwise");
    const auto third = SingleInstance::parseCopyData(*SingleInstance::buildCopyData(
        {QString::number(second->first), QString::number(second->second), second->text}));
    fuzz::check(third && third->text == second->text, "a text handed over twice reads otherwise");
    return 0;
}
