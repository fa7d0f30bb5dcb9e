// Running a test program with the fault shim (tests/fault/shim.c) preloaded.
#pragma once

#include <string>

#include "tests/harness/harness.h"

// Sanitizer builds cannot preload the shim: the sanitizer runtime must come first.
#if defined(VELA_SANITIZED)
#define VELA_SKIP_WITHOUT_SHIM() GTEST_SKIP() << "the sanitizer runtime must be preloaded first"
#else
#define VELA_SKIP_WITHOUT_SHIM() (void)0
#endif

namespace vela::test {

// `l` with the shim preloaded.
inline Launch with_fault_shim(Launch l) {
  l.env["LD_PRELOAD"] = std::string(VELA_TEST_PROGRAM_DIR) + "/libvela_fault.so";
  return l;
}

}  // namespace vela::test
