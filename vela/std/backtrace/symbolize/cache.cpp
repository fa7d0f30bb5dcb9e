/*
 * Finds the symbols of a runtime address through one process-wide State, which holds the list of
 * loaded objects and the cache of parsed ones. resolve refreshes the list, picks the object that
 * holds the address and hands the lookup to its Mapping. The functions that touch the State take
 * the backtrace lock first, and the helpers here rely on that.
 */
#include "vela/std/backtrace/symbolize/cache.h"

#include <new>

#include "vela/std/backtrace/symbolize/maps.h"
#include "vela/std/sys/backtrace/lock.h"
#include "vela/std/sys/symbolize/dynamic_symbols.h"
#include "vela/std/sys/symbolize/files.h"
#include "vela/std/sys/symbolize/libraries.h"

namespace vela::std::backtrace::symbolize {

using core::option::None;
using core::option::Option;
using path::Path;
using path::PathBuf;
using sys::symbolize::libraries::Segment;

namespace {

// One loaded object, with its name and segments copied so that they outlast the callback that
// delivered them.
struct Library {
  PathBuf name;
  usize bias;
  ::vela::alloc::vec::Vec<Segment> segments;

  bool contains(usize addr) const {
    for (const Segment& s : segments) {
      usize start = bias + s.vaddr;
      // Compares the offset with the length, since start + len could wrap at the top of the
      // address space. The end is exclusive: with start 0x5000 and len 0x1000, 0x5fff is inside
      // and 0x6000 is not.
      if (addr >= start && addr - start < s.len) return true;
    }
    return false;
  }
};

struct State {
  ::vela::alloc::vec::Vec<Library> libraries;
  sys::symbolize::libraries::Generation generation{~u64{0}, ~u64{0}};
  MappingCache cache;
};

// Never destroyed: a thread may still print a backtrace while the process exits.
alignas(State) unsigned char STATE_BYTES[sizeof(State)];
// A plain bool, so state() must be called with the backtrace lock held.
bool STATE_MADE = false;

State& state() {
  if (!STATE_MADE) {
    ::new (static_cast<void*>(STATE_BYTES)) State();
    STATE_MADE = true;
  }
  return *::std::launder(reinterpret_cast<State*>(STATE_BYTES));
}

PathBuf path_from(Slice<u8> bytes) {
  return PathBuf::from(
      ffi::OsString::from_encoded_bytes_unchecked(::vela::alloc::vec::Vec<u8>::from_slice(bytes)));
}

// The file of the main program: the /proc/self/maps entry that holds its first segment.
PathBuf main_program_path(const Library& main) {
  if (main.segments.is_empty()) return PathBuf();
  // The maps list runtime addresses, so the load bias is added before the search.
  usize addr = main.bias + main.segments[0].vaddr;
  io::Result<::vela::alloc::vec::Vec<u8>> text =
      sys::symbolize::files::read_to_end(Path("/proc/self/maps"));
  if (text.is_err()) return PathBuf();
  auto entries = parse_maps(text->as_slice());
  if (entries.is_err()) return PathBuf();
  for (const MapsEntry& e : *entries)
    if (e.contains(addr) && !e.pathname.is_empty()) return path_from(e.pathname);
  return PathBuf();
}

void rebuild_libraries(State& s) {
  s.libraries.clear();
  sys::symbolize::libraries::for_each_object(
      [](const sys::symbolize::libraries::ObjectInfo& info, void* data) {
        auto& libs = *static_cast<::vela::alloc::vec::Vec<Library>*>(data);
        Library lib{path_from(info.name), info.bias,
                    ::vela::alloc::vec::Vec<Segment>::from_slice(info.segments)};
        libs.push(::std::move(lib));
        return true;
      },
      &s.libraries);
  // Only the first object without a name is taken for the main program; a later one keeps its
  // empty name.
  for (Library& lib : s.libraries) {
    if (lib.name.as_os_str().is_empty()) {
      lib.name = main_program_path(lib);
      break;
    }
  }
}

void refresh(State& s) {
  // Read before the rebuild: if an object is loaded meanwhile, the older value is stored and the
  // next call builds the list again.
  sys::symbolize::libraries::Generation now = sys::symbolize::libraries::generation();
  if (now == s.generation && !s.libraries.is_empty()) return;
  rebuild_libraries(s);
  s.generation = now;
}

struct Reporter {
  void (*report)(const Symbol&, void*);
  void* data;
};

}  // namespace

// The cache owns the result. Reordering entries leaves it in place because it is boxed, but a
// later get that drops its entry, or clear, ends it.
const Mapping* MappingCache::get(Path path, usize bias, Path debug_root) {
  for (usize i = 0; i < entries_.len(); ++i) {
    if (entries_[i].key.bias != bias || entries_[i].key.path.as_path() != path) continue;
    if (i != 0) {
      Entry e = entries_.remove(i);
      entries_.insert(0, ::std::move(e));
    }
    return entries_[0].mapping.get();
  }
  Option<::vela::alloc::boxed::Box<Mapping>> made = Mapping::new_(path, debug_root);
  // A failure is not remembered, so the next address in this object tries the file again.
  if (made.is_none()) return nullptr;
  entries_.insert(0, Entry{Key{PathBuf::from(path), bias}, ::std::move(*made)});
  // The insertion can make a fifth entry for a moment; the one cut off is at the back, the least
  // recently used.
  if (entries_.len() > CAPACITY) entries_.truncate(CAPACITY);
  return entries_[0].mapping.get();
}

void resolve(usize addr, void (*report)(const Symbol&, void*), void* data) {
  // Held until return, so report runs under the lock and the Mapping in use cannot be dropped by
  // another thread.
  sys::backtrace::BacktraceLock guard = sys::backtrace::lock();
  State& s = state();
  refresh(s);
  usize reported = 0;
  for (const Library& lib : s.libraries) {
    if (!lib.contains(addr)) continue;
    const Mapping* m = s.cache.get(lib.name, lib.bias);
    // The Mapping works with the file's own addresses: with bias 0x10000, address 0x11234 is
    // looked up as 0x1234.
    if (m != nullptr) reported = m->resolve(addr - lib.bias, lib.bias, report, data);
    break;
  }
  // Zero covers three cases: no object holds the address, its file gave no Mapping, or the Mapping
  // knew no symbol there.
  if (reported > 0) return;
  Option<sys::symbolize::dynamic_symbols::DynamicSymbol> d =
      sys::symbolize::dynamic_symbols::symbol_for(addr);
  if (d.is_some()) report(Symbol::table(d->address, d->name), data);
}

void clear_symbolize_cache() {
  sys::backtrace::BacktraceLock guard = sys::backtrace::lock();
  State& s = state();
  s.cache.clear();
  s.libraries.clear();
  s.generation = sys::symbolize::libraries::Generation{~u64{0}, ~u64{0}};
}

}  // namespace vela::std::backtrace::symbolize
