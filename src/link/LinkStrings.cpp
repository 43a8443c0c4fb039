/*
 * Registers the link's texts once per process, guarded by a static flag, and maps state numbers
 * 0..8 to names.
 */
#include "LinkStrings.h"

#include <iterator>

namespace linkstr {

void registerStrings()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StringRegistry::instance().registerKeys(kAll, std::size(kAll));
}

QString stateName(int state)
{
    if (state < 0 || state >= int(std::size(kStateNames)))
        return {};
    return S(kStateNames[state]);
}

} // namespace linkstr
