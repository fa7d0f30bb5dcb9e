/*
 * Gathers from an object file and its companions what is needed to name addresses, then answers
 * lookups from it. new_ maps the object, searches for a separate debug file by build id and then
 * by debug link, opens a DWARF reader over one of the two, and attaches a supplementary file if
 * one is named and found. The stash keeps the mapped files, so slices into their bytes stay good
 * while the Mapping lives. resolve asks the DWARF reader first and a symbol table second.
 */
#include "vela/std/backtrace/symbolize/mapping.h"

#include "vela/core/sync/atomic.h"

namespace vela::std::backtrace::symbolize {

using core::option::None;
using core::option::Option;
using path::Path;
using path::PathBuf;
using sys::symbolize::elf::Dwarf;
using sys::symbolize::elf::Object;
using sys::symbolize::files::Mmap;
using Vec8 = ::vela::alloc::vec::Vec<u8>;

namespace {

// Whether the process's debug root is a directory: 0 untested, 1 no, 2 yes.
Atomic<u8> DEBUG_ROOT_IS_DIR{0};

// Only the default root has its answer kept, and it is kept for the life of the process: a
// directory created after the first test is not noticed. Other roots are tested on each call.
bool root_is_dir(Path root) {
  if (root.as_os_str().as_encoded_bytes() != Str(DEBUG_ROOT).as_bytes())
    return sys::symbolize::files::is_dir(root);
  // Relaxed is enough because the byte publishes no other data; threads that both read 0 merely
  // repeat the test.
  u8 known = DEBUG_ROOT_IS_DIR.load(Ordering::Relaxed);
  if (known == 0) {
    known = sys::symbolize::files::is_dir(root) ? 2 : 1;
    DEBUG_ROOT_IS_DIR.store(known, Ordering::Relaxed);
  }
  return known == 2;
}

PathBuf path_from_bytes(Vec8&& bytes) {
  return PathBuf::from(ffi::OsString::from_encoded_bytes_unchecked(::std::move(bytes)));
}

Path path_of(Slice<u8> bytes) {
  return Path(ffi::OsStr::from_encoded_bytes_unchecked(bytes));
}

// Two digits a byte, high half first: 0xAB, 0x05 become "ab05".
void push_hex(Vec8& out, Slice<u8> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  for (u8 b : bytes) {
    out.push(static_cast<u8>(DIGITS[b >> 4]));
    out.push(static_cast<u8>(DIGITS[b & 15]));
  }
}

// Maps and parses a candidate debug file; none when it is missing, not ELF, or split DWARF.
struct Parsed {
  Slice<u8> bytes;
  Object object;
};
Option<Parsed> map_object(Stash& stash, Path path) {
  Option<Mmap> map = Mmap::map(path);
  if (map.is_none()) return None;
  // Stays good after the map moves into the stash, since moving the owner does not move the mapped
  // pages.
  Slice<u8> bytes = map->bytes();
  Option<Object> object = Object::parse(bytes);
  if (object.is_none()) return None;
  (void)stash.cache_mmap(::std::move(*map));
  return Option<Parsed>(Parsed{bytes, ::std::move(*object)});
}

}  // namespace

Slice<u8> Stash::cache_mmap(Mmap map) {
  Slice<u8> bytes = map.bytes();
  mmaps_.push(::std::move(map));
  return bytes;
}

// The first byte names a directory and the rest the file: id ab cd ef under /dbg gives
// /dbg/.build-id/ab/cdef.debug. An id shorter than two bytes would leave the file name empty. The
// file's existence is not checked here; the caller finds out by mapping it.
Option<PathBuf> locate_build_id(Slice<u8> build_id, Path root) {
  if (build_id.len() < 2 || !root_is_dir(root)) return None;
  Vec8 p = Vec8::from_slice(root.as_encoded_bytes());
  Str dir = "/.build-id/";
  p.extend_from_slice(dir.as_bytes());
  push_hex(p, Slice<u8>(build_id.data(), 1));
  p.push('/');
  push_hex(p, Slice<u8>(build_id.data() + 1, build_id.len() - 1));
  p.extend_from_slice(Str(".debug").as_bytes());
  return Option<PathBuf>(path_from_bytes(::std::move(p)));
}

::vela::alloc::vec::Vec<PathBuf> debuglink_candidates(Path path, Slice<u8> file_name, Path root) {
  ::vela::alloc::vec::Vec<PathBuf> out;
  // Symbolic links are resolved first, so the candidates lie around the real file and not around a
  // link to it.
  io::Result<PathBuf> real = sys::symbolize::files::canonicalize(path);
  if (real.is_err()) return out;
  Option<Path> parent = real->as_path().parent();
  if (parent.is_none()) return out;
  Path name = path_of(file_name);
  // The order is the order of trial. For /opt/a/prog, link name prog.debug and root /dbg:
  // /opt/a/prog.debug, /opt/a/.debug/prog.debug, /dbg/opt/a/prog.debug.
  out.push(parent->join(name));
  PathBuf in_debug_dir = parent->join(".debug");
  in_debug_dir.push(name);
  out.push(::std::move(in_debug_dir));
  if (root_is_dir(root)) {
    // The object's directory again, under the root ("/usr/lib" becomes "<root>/usr/lib").
    Slice<u8> dir = parent->as_encoded_bytes();
    // Leading slashes are dropped so that the directory joins the root as a relative path.
    usize skip = 0;
    while (skip < dir.len() && dir[skip] == '/') ++skip;
    PathBuf under_root = PathBuf::from(root);
    under_root.push(path_of(Slice<u8>(dir.data() + skip, dir.len() - skip)));
    under_root.push(name);
    out.push(::std::move(under_root));
  }
  return out;
}

// The reflected CRC-32, one table lookup a byte; new_ compares it with the checksum in the debug
// link. Empty input gives 0, as the two inversions cancel.
u32 crc32(Slice<u8> bytes) {
  static const auto TABLE = [] {
    struct T {
      u32 v[256];
    } t{};
    for (u32 i = 0; i < 256; ++i) {
      u32 c = i;
      // For i = 0x80, seven plain shifts leave 1 and the eighth step gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t.v[i] = c;
    }
    return t;
  }();
  u32 crc = 0xFFFFFFFFu;
  for (u8 b : bytes) crc = TABLE.v[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Gives none only when the object itself cannot be mapped or parsed. Missing debug files just
// leave the matching fields empty.
Option<::vela::alloc::boxed::Box<Mapping>> Mapping::new_(Path path, Path debug_root) {
  auto m = ::vela::alloc::boxed::Box<Mapping>::make();
  Option<Parsed> own = map_object(m->stash_, path);
  if (own.is_none()) return None;
  m->object_ = ::std::move(own->object);
  // Bound to the object inside the box, since own has been moved from.
  const Object& object = *m->object_;

  // Separate debug information: by build id, then by debug link.
  Option<Slice<u8>> build_id = object.build_id();
  if (build_id.is_some()) {
    Option<PathBuf> candidate = locate_build_id(*build_id, debug_root);
    if (candidate.is_some()) {
      Option<Parsed> debug = map_object(m->stash_, *candidate);
      // A file passed over here leaves debug_ empty, so the debug link still gets its turn.
      if (debug.is_some() && !debug->object.has_dwo_sections())
        m->debug_ = ::std::move(debug->object);
    }
  }
  if (m->debug_.is_none()) {
    Option<sys::symbolize::elf::DebugLink> link = object.gnu_debuglink();
    if (link.is_some()) {
      io::Result<PathBuf> own_real = sys::symbolize::files::canonicalize(path);
      for (const PathBuf& candidate : debuglink_candidates(path, link->file_name, debug_root)) {
        if (!sys::symbolize::files::is_file(candidate)) continue;
        io::Result<PathBuf> real = sys::symbolize::files::canonicalize(candidate);
        // The link may carry the object's own file name, which makes the first candidate the
        // object itself. Comparing canonical paths catches that through symbolic links too.
        if (own_real.is_ok() && real.is_ok() && real->as_path() == own_real->as_path()) continue;
        Option<Parsed> debug = map_object(m->stash_, candidate);
        if (debug.is_none() || debug->object.has_dwo_sections()) continue;
        // A matching name does not prove that the file belongs to this object; the checksum does
        // the matching. It reads the whole file, so it comes after the cheaper tests.
        if (crc32(debug->bytes) != link->crc) continue;
        m->debug_ = ::std::move(debug->object);
        break;
      }
    }
  }

  // The DWARF reader, over the separate file when it has DWARF, else over the object.
  if (m->debug_.is_some()) {
    m->dwarf_ = Dwarf::open(*m->debug_);
    // A separate file without usable DWARF still stays in debug_, because resolve can use its
    // symbol table.
    m->dwarf_from_debug_ = m->dwarf_.is_some();
  }
  if (m->dwarf_.is_none()) m->dwarf_ = Dwarf::open(object);
  if (m->dwarf_.is_some()) {
    // The link is read from the file the reader was opened over, as that file's DWARF is what
    // refers to the supplementary one.
    const Object& holder = m->dwarf_from_debug_ ? *m->debug_ : object;
    Option<sys::symbolize::elf::AltLink> alt = holder.gnu_debugaltlink();
    if (alt.is_some()) {
      Path alt_path = path_of(alt->path);
      PathBuf candidate;
      if (alt_path.is_absolute()) {
        candidate = PathBuf::from(alt_path);
      } else {
        io::Result<PathBuf> real = sys::symbolize::files::canonicalize(path);
        if (real.is_ok() && real->as_path().parent().is_some())
          candidate = real->as_path().parent()->join(alt_path);
      }
      Option<Parsed> sup = map_object(m->stash_, candidate);
      if (sup.is_none()) {
        Option<PathBuf> by_id = locate_build_id(alt->build_id, debug_root);
        if (by_id.is_some()) sup = map_object(m->stash_, *by_id);
      }
      if (sup.is_some()) {
        // Moved into the Mapping before the reader gets it, so the reader is given the lasting
        // object and not the local one.
        m->sup_ = ::std::move(sup->object);
        m->dwarf_->set_supplementary(*m->sup_);
      }
    }
  }
  return Option<::vela::alloc::boxed::Box<Mapping>>(::std::move(m));
}

namespace {

// Carries resolve's arguments through the reader's untyped callback pointer. It sits on resolve's
// stack, so it serves only during the frames call.
struct ResolveCx {
  const Object* symbols;
  usize svma;
  usize bias;
  void (*report)(const Symbol&, void*);
  void* data;
};

void report_frame(const sys::symbolize::elf::FrameInfo& info, void* arg) {
  ResolveCx& cx = *static_cast<ResolveCx*>(arg);
  Slice<u8> name = info.name;
  // Inlined functions are left out because the table would answer with the function that surrounds
  // them.
  if (!info.inlined && !info.linkage_name) {
    // The function that holds the code, known to the debug information by its bare name only
    // (or not at all): the symbol table has its full name.
    Option<sys::symbolize::elf::TableSymbol> t = cx.symbols->symbol_at(cx.svma);
    if (t.is_some()) name = t->name;
  }
  // Reports the looked-up address itself at its runtime place: svma 0x1234 with bias 0x10000 gives
  // 0x11234. A symbol from the table reports the table's address instead.
  cx.report(Symbol::frame(cx.svma + cx.bias, name, info.file, info.line, info.column), cx.data);
}

}  // namespace

// Returns how many symbols were reported; 0 tells the caller to try elsewhere.
usize Mapping::resolve(usize svma, usize bias, void (*report)(const Symbol&, void*),
                       void* data) const {
  // The symbol table: the separate debug file's, which keeps the full table of a stripped
  // object, else the object's own (its dynamic symbols when stripped).
  const Object* symbols = &*object_;
  if (debug_.is_some() && debug_->has_symbols()) symbols = &*debug_;
  ResolveCx cx{symbols, svma, bias, report, data};
  if (dwarf_.is_some()) {
    usize n = dwarf_->frames(svma, &report_frame, &cx);
    if (n > 0) return n;
  }
  Option<sys::symbolize::elf::TableSymbol> t = symbols->symbol_at(svma);
  // The pointer comparison keeps the object's own table from being asked twice when it was the one
  // chosen above.
  if (t.is_none() && symbols != &*object_) t = object_->symbol_at(svma);
  if (t.is_none()) return 0;
  report(Symbol::table(t->address + bias, t->name), data);
  return 1;
}

}  // namespace vela::std::backtrace::symbolize
