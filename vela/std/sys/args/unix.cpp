#include "vela/std/sys/args/unix.h"

namespace vela::std::sys::args::unix::imp {

Atomic<isize> ARGC{0};
Atomic<const u8* const*> ARGV{nullptr};

void init(isize argc, const u8* const* argv) {
  ARGC.store(argc, Ordering::Relaxed);
  ARGV.store(argv, Ordering::Relaxed);
}

void init_wrapper(int argc, char** argv, char**) {
  init(static_cast<isize>(argc), reinterpret_cast<const u8* const*>(argv));
}

// The glibc loader passes (argc, argv, envp) to initializer-array entries of shared objects,
// so the arguments are known even when `main` is not a Vela entry.
__attribute__((section(".init_array"), used)) const InitFn ARGV_INIT_ARRAY = &init_wrapper;

}  // namespace vela::std::sys::args::unix::imp
