// The upper halves of a thread's vector registers, which code built for AVX may leave in use
// (Qt 6.4's hash of strings does, on processors with VAES): until they are cleared, every SSE
// instruction the thread runs waits on them, which made a library's open on a thread started
// by the window's thread a fifth slower. Per thread; nothing on processors without AVX.
#pragma once

namespace util {

// Clears the calling thread's upper vector halves. Call at the start of heavy work on a thread
// started by one that runs Qt: a new thread begins with its parent's registers.
void clear_upper_vector_halves();

// True when the calling thread's upper vector halves are in use; false when they are clear or
// the processor cannot tell.
bool upper_vector_halves_in_use();

}  // namespace util
