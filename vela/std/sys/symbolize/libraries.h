// The loaded objects of the process, from the dynamic linker's dl_iterate_phdr.
#pragma once

#include "vela/slice.h"
#include "vela/types.h"

namespace vela::std::sys::symbolize::libraries {

// One loadable segment (PT_LOAD) of an object: its file virtual address and memory size.
struct Segment {
  usize vaddr;
  usize len;
};

// What the dynamic linker reports for one object. `name` is the path it was loaded from, empty
// for the main program; it and `segments` are valid only during the visit.
struct ObjectInfo {
  Slice<u8> name;
  usize bias;
  Slice<Segment> segments;
};

// Visits every loaded object, in the dynamic linker's order (the main program first), until
// `visit` returns false. Holds the dynamic linker's lock for the whole walk, so `visit` must not
// load or unload objects. Segments past the first 64 of an object are not reported.
void for_each_object(bool (*visit)(const ObjectInfo& object, void* data), void* data);

// The counts of objects the dynamic linker has loaded and unloaded since the process started;
// a change means the list of objects is out of date.
struct Generation {
  u64 adds;
  u64 subs;
  friend bool operator==(const Generation&, const Generation&) = default;
};
Generation generation();

}  // namespace vela::std::sys::symbolize::libraries
