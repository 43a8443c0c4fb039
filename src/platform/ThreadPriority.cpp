#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace ThreadPriority {

void lowerCurrent()
{
    // On Linux the nice value belongs to the thread named by its id.
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
}

} // namespace ThreadPriority
