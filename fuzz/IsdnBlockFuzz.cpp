// ISDN blocks as the module or the raw window hands them over: any bytes taken as a basic-rate
// block are analysed, or the analysis stops with its error; an analysed block rebuilt from its
// fields analyses to the same fields, and a second rebuild gives the same bytes. The check before
// a write and the checksum update take any length.

#include "FuzzSupport.h"
#include "isdn/EISDNException.h"
#include "isdn/IsdnBlockCheck.h"
#include "isdn/TISDNBRI.h"
#include "isdn/TISDNPRI.h"

namespace {

bool sameSubscriber(const TISDNSubscr &a, const TISDNSubscr &b)
{
    return a.number == b.number && a.type == b.type && a.defaultFlag == b.defaultFlag && a.board == b.board
           && a.line == b.line && a.position == b.position && a.CF1 == b.CF1 && a.CF2 == b.CF2 && a.CF3 == b.CF3
           && a.HOLD == b.HOLD && a.ETC == b.ETC && a.CD == b.CD && a.CLIR == b.CLIR && a.COLR == b.COLR
           && a.CLIP == b.CLIP && a.COLP == b.COLP && a.OVERR == b.OVERR;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString fault = IsdnBlockCheck::check(input);

    TISDNPRI pri(1, 0);
    pri.setRaw(input);
    const bool summed = pri.updateChecksum();
    fuzz::check(summed == (input.size() >= TISDNObject::kHeaderSize), "checksum of a block of any length");
    fuzz::check(pri.length() == input.size(), "the checksum changed the length");

    TISDNBRI bri(1, 0);
    bri.setRaw(input);
    try {
        bri.analyse();
    } catch (const EISDNException &) {
        // A block that passes the check analyses whole.
        fuzz::check(!fault.isEmpty() || (input.isEmpty() || quint8(input[0]) != 1), "a checked block did not analyse");
        return 0;
    }
    TISDNBRI again(1, 0);
    bri.BuildData();
    again.setRaw(bri.data());
    try {
        again.analyse();
    } catch (const EISDNException &) {
        fuzz::check(false, "a rebuilt block did not analyse");
    }
    for (int i = 0; i < TISDNBRI::kSubscribers; ++i)
        fuzz::check(sameSubscriber(bri.subscriber(i), again.subscriber(i)), "a subscriber changed in the rebuild");
    fuzz::check(again.digitCount == bri.digitCount, "the digit count changed in the rebuild");
    const QByteArray first = again.data();
    again.BuildData();
    fuzz::check(again.data() == first, "a second rebuild changed the block");
    return 0;
}
