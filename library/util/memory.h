// Handing freed heap memory back to the system after a burst of work on other threads. Linking
// this module also caps the heap arenas at a few for the whole process (see memory.cpp).
#pragma once

namespace util {

// Returns the free pages of every heap arena of the process to the system. Worker threads
// each allocate from an arena of their own, and a large import leaves megabytes free in them
// that the process would otherwise keep for good. Costs a few milliseconds; call it once a
// burst of background work is over, not per item.
void return_free_memory();

}  // namespace util
