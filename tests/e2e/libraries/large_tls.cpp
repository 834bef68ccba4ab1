// A library with a large block of thread-local storage. Preloaded into a program, it makes the
// system's loader need that much more memory for the program's first thread before the program
// runs: a loader that needs more than the one the tests were written on.
#include <cstddef>

namespace {

thread_local char g_block[4 << 20];

}  // namespace

// Keeps the block from being optimised away.
extern "C" char* QuorrandLargeTlsBlock() { return g_block; }
