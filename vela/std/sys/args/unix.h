// The process arguments as the C library handed them over.
#pragma once

#include "vela/core/sync/atomic.h"

#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::args::unix::imp {

// Stored first by the initializer-array entry (before any program code runs) and again by the
// runtime entry; read by argument access.
extern Atomic<isize> ARGC;
extern Atomic<const u8* const*> ARGV;

// The entry the loader calls from the shared object's initializer array.
void init_wrapper(int argc, char** argv, char** envp);
using InitFn = void (*)(int, char**, char**);
extern const InitFn ARGV_INIT_ARRAY;

// Records argc and argv (the runtime entry's step that stores them again).
void init(isize argc, const u8* const* argv);

}  // namespace vela::std::sys::args::unix::imp
