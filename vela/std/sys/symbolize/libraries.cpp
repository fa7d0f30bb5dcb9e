/*
 * Adapts dl_iterate_phdr to two uses: walking the objects with a caller's visitor, and sampling
 * the load and unload counters. Each passes a stack record through the void pointer, which its
 * callback casts back and uses before the walk returns.
 */
#include "vela/std/sys/symbolize/libraries.h"

#include <link.h>

namespace vela::std::sys::symbolize::libraries {
namespace {

constexpr usize MAX_SEGMENTS = 64;

struct Visit {
  bool (*visit)(const ObjectInfo&, void*);
  void* data;
};

int each(dl_phdr_info* info, size_t, void* arg) {
  Visit& v = *static_cast<Visit*>(arg);
  Segment segments[MAX_SEGMENTS];
  usize n = 0;
  for (usize i = 0; i < info->dlpi_phnum && n < MAX_SEGMENTS; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD) segments[n++] = Segment{ph.p_vaddr, ph.p_memsz};
  }
  const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  ObjectInfo object{Slice<u8>(reinterpret_cast<const u8*>(name), __builtin_strlen(name)),
                    static_cast<usize>(info->dlpi_addr), Slice<Segment>(segments, n)};
  // The linker's walk stops on nonzero, the reverse of the visitor's true for "go on".
  return v.visit(object, v.data) ? 0 : 1;
}

int first(dl_phdr_info* info, size_t size, void* arg) {
  Generation& g = *static_cast<Generation*>(arg);
  // The counters exist from the first version of the structure that has them on.
  if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs))
    g = Generation{info->dlpi_adds, info->dlpi_subs};
  // Stops at the first object, because the counters are process-wide and the same for each.
  return 1;
}

}  // namespace

void for_each_object(bool (*visit)(const ObjectInfo&, void*), void* data) {
  Visit v{visit, data};
  dl_iterate_phdr(&each, &v);
}

Generation generation() {
  // Stays zero when the linker's structure is too short to hold the counters, so successive
  // samples then compare equal.
  Generation g{0, 0};
  dl_iterate_phdr(&first, &g);
  return g;
}

}  // namespace vela::std::sys::symbolize::libraries
