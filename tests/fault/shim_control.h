// The fault shim's control functions as seen from a test program that runs with the shim
// (tests/fault/shim.c) preloaded. The program looks them up once with `bind_shim()` at the
// start of main; they are null when the shim is not loaded.
#pragma once

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace vela::test::fault {

inline int (*fault_plan)(const char*);
inline void (*fault_clear)();
inline unsigned long (*fault_calls)(const char*);
inline unsigned long (*fault_injected)(const char*);

// Finds the shim's functions; false when the shim is not preloaded.
inline bool bind_shim() {
  fault_plan = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_DEFAULT, "vela_fault_plan"));
  fault_clear = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "vela_fault_clear"));
  fault_calls =
      reinterpret_cast<unsigned long (*)(const char*)>(dlsym(RTLD_DEFAULT, "vela_fault_calls"));
  fault_injected =
      reinterpret_cast<unsigned long (*)(const char*)>(dlsym(RTLD_DEFAULT, "vela_fault_injected"));
  return fault_plan && fault_clear && fault_calls && fault_injected;
}

// Sets the plan; a plan the shim cannot read ends the program with status 3.
inline void plan(const std::string& plan_text) {
  if (fault_plan(plan_text.c_str()) != 0) {
    printf("bad plan %s\n", plan_text.c_str());
    exit(3);
  }
}

}  // namespace vela::test::fault
