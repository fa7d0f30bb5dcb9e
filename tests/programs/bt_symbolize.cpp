// Resolves one of its own frames through a Mapping of its own file with a chosen debug root, so
// that tests can strip a copy of it and put its debug information in separate files.
// argv[1]: the debug root; argv[2]: the path of this program. Prints "dwarf=D separate=S" and
// one "NAME FILE LINE" line per symbol ("-" and 0 when unknown).
#include <link.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "vela/alloc/fmt/front_end.h"
#include "vela/std/backtrace/frame.h"
#include "vela/std/backtrace/symbolize/mapping.h"

namespace {

uintptr_t main_bias() {
  uintptr_t bias = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<uintptr_t*>(data) = info->dlpi_addr;
        return 1;  // the main program comes first
      },
      &bias);
  return bias;
}

// The return address of this function's call into the walk.
[[gnu::noinline]] uintptr_t target_function() {
  uintptr_t ip = 0;
  auto step = [&](const vela::std::backtrace::Frame& f) {
    if (f.symbol_address() != reinterpret_cast<uintptr_t>(&target_function)) return true;
    ip = f.ip();
    return false;
  };
  vela::std::backtrace::trace_unsynchronized(step);  // line: target
  __asm__ volatile("" ::: "memory");
  return ip;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  uintptr_t svma = target_function() - 1 - main_bias();
  auto m = vela::std::backtrace::symbolize::Mapping::new_(argv[2], argv[1]);
  if (m.is_none()) {
    printf("no mapping\n");
    return 0;
  }
  printf("dwarf=%d separate=%d\n", (*m)->has_dwarf(), (*m)->uses_separate_debug_file());
  (*m)->resolve(
      svma, 0,
      [](const vela::std::backtrace::symbolize::Symbol& s, void*) {
        std::string name = "-", file = "-";
        if (s.name().is_some()) {
          auto text = vela::format("{:#}", *s.name());
          name.assign(text.as_str().data(), text.as_str().len());
        }
        if (s.filename_raw().is_some())
          file.assign(reinterpret_cast<const char*>(s.filename_raw()->data()),
                      s.filename_raw()->len());
        printf("%s %s %u\n", name.c_str(), file.c_str(), s.lineno().is_some() ? *s.lineno() : 0u);
      },
      nullptr);
  return 0;
}
