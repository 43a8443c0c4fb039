#pragma once

// Priority of the calling thread against the other threads of the machine.
namespace ThreadPriority {

// Work that the window must not wait for (reading a large file at start) yields to the window's
// thread and to everything of normal priority: the thread's nice value is raised to 10.
void lowerCurrent();

} // namespace ThreadPriority
