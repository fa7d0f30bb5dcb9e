// resolve: the symbols of an address in this process.
//
// The first call builds the list of loaded objects (dl_iterate_phdr; the main program's path
// from /proc/self/maps, since the dynamic linker reports it with an empty name). Each call
// finds the object whose segment holds the address, takes its Mapping from a cache of the four
// most recently used ones (making it, and dropping the least recently used, when it is not
// there) and asks it for the address less the object's load bias. The list is built again
// whenever the dynamic linker's load or unload counts have changed since, so objects opened
// later with dlopen resolve too, and the addresses of unloaded ones are not taken for theirs.
// An address that no parsed object names falls back to the dynamic linker's exported symbols.
//
// Every call takes the backtrace lock (a caller that holds it already, as the printers do,
// keeps it). The list and the cache live for the rest of the process.
#pragma once

#include "vela/alloc/boxed/box.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/option/option.h"
#include "vela/std/backtrace/symbolize/mapping.h"
#include "vela/std/backtrace/symbolize/symbol.h"
#include "vela/std/path/path.h"

namespace vela::std::backtrace::symbolize {

// Calls report(symbol, data) for each symbol of `addr` (already lowered by one for a return
// address), innermost inlined function first.
void resolve(usize addr, void (*report)(const Symbol& s, void* data), void* data);

template <class F>
void resolve(usize addr, F&& f) {
  resolve(
      addr,
      [](const Symbol& s, void* data) { (*static_cast<::std::remove_reference_t<F>*>(data))(s); },
      &f);
}

// The cache of parsed objects: at most CAPACITY, most recently used first.
class MappingCache {
 public:
  static constexpr usize CAPACITY = 4;

  // The key of an object: its path and load bias.
  struct Key {
    path::PathBuf path;
    usize bias;
  };

  // The cached Mapping for the object, moved to the front; else one made from its file (or
  // none when that fails), put at the front, dropping the least recently used past CAPACITY.
  const Mapping* get(path::Path path, usize bias, path::Path debug_root = path::Path(DEBUG_ROOT));

  usize len() const { return entries_.len(); }
  // The key at `index`, 0 being the most recently used.
  const Key& key(usize index) const { return entries_[index].key; }
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    Key key;
    ::vela::alloc::boxed::Box<Mapping> mapping;
  };
  ::vela::alloc::vec::Vec<Entry> entries_;
};

// Forgets the process's object list and cache, so that the next resolve starts as the first.
// For measuring the cost of a first resolution; takes the backtrace lock.
void clear_symbolize_cache();

}  // namespace vela::std::backtrace::symbolize
