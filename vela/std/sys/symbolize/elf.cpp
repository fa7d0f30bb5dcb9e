#include "vela/std/sys/symbolize/elf.h"
#include "vela/core/str/methods.h"

#include <dlfcn.h>
#include <stdlib.h>

#include "vela/std/sys/sync/once/futex.h"

#ifdef VELA_HAVE_LIBDW
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <gelf.h>
#endif

namespace vela::std::sys::symbolize::elf {

using core::option::None;
using core::option::Option;

namespace {

// Sorts v[0, n) by `less` with a heap sort: no allocation, O(n log n) whatever the input.
template <class T, class Less>
void heap_sort(T* v, usize n, Less less) {
  auto sift_down = [&](usize root, usize end) {
    for (;;) {
      usize child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && less(v[child], v[child + 1])) ++child;
      if (!less(v[root], v[child])) return;
      T tmp = v[root];
      v[root] = v[child];
      v[child] = tmp;
      root = child;
    }
  };
  for (usize i = n / 2; i-- > 0;) sift_down(i, n);
  for (usize end = n; end > 1; --end) {
    T tmp = v[0];
    v[0] = v[end - 1];
    v[end - 1] = tmp;
    sift_down(0, end - 1);
  }
}

}  // namespace

#ifdef VELA_HAVE_LIBDW

namespace {

// The functions used from each library, looked up by name after dlopen; calls go through
// these pointers only, so the library has no link-time dependency on either.
// clang-format off
#define VELA_LIBELF_FUNCTIONS(X)                                                       \
  X(elf_version) X(elf_memory) X(elf_end) X(elf_kind) X(elf_getshdrstrndx)             \
  X(elf_nextscn) X(elf_strptr) X(elf_getdata) X(gelf_getshdr) X(gelf_getsym)           \
  X(gelf_getnote)
#define VELA_LIBDW_FUNCTIONS(X)                                                        \
  X(dwarf_begin_elf) X(dwarf_end) X(dwarf_setalt) X(dwarf_get_units) X(dwarf_ranges)   \
  X(dwarf_child) X(dwarf_siblingof) X(dwarf_tag) X(dwarf_attr_integrate)               \
  X(dwarf_formstring) X(dwarf_formudata) X(dwarf_getsrc_die) X(dwarf_lineno)           \
  X(dwarf_linecol) X(dwarf_linesrc) X(dwarf_getsrcfiles) X(dwarf_filesrc) X(dwarf_diecu)
// clang-format on

struct Api {
#define VELA_DECLARE(name) decltype(&::name) name;
  VELA_LIBELF_FUNCTIONS(VELA_DECLARE)
  VELA_LIBDW_FUNCTIONS(VELA_DECLARE)
#undef VELA_DECLARE
  bool elf_ok;
  bool dw_ok;
};

Api API;
sync::once::futex::Once LOAD;

template <class F>
bool lookup(void* lib, const char* name, F& slot) {
  slot = reinterpret_cast<F>(::dlsym(lib, name));
  return slot != nullptr;
}

void load() {
  LOAD.call_with(true, [](sync::once::futex::OnceState&) {
    void* lib = ::dlopen("libelf.so.1", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    bool ok = true;
#define VELA_LOOKUP(name) ok = lookup(lib, #name, API.name) && ok;
    VELA_LIBELF_FUNCTIONS(VELA_LOOKUP)
    if (!ok || API.elf_version(EV_CURRENT) == EV_NONE) return;
    API.elf_ok = true;
    lib = ::dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    VELA_LIBDW_FUNCTIONS(VELA_LOOKUP)
#undef VELA_LOOKUP
    API.dw_ok = ok;
  });
}

const Api& api() {
  load();
  return API;
}

::Elf* as_elf(void* p) {
  return static_cast<::Elf*>(p);
}

Slice<u8> c_bytes(const char* s) {
  if (s == nullptr) return Slice<u8>();
  return Slice<u8>(reinterpret_cast<const u8*>(s), __builtin_strlen(s));
}

// The data of a section, with its header; none for NOBITS or unreadable data.
Option<Slice<u8>> section_bytes(::Elf_Scn* scn, const GElf_Shdr& shdr) {
  if (shdr.sh_type == SHT_NOBITS) return None;
  ::Elf_Data* data = api().elf_getdata(scn, nullptr);
  if (data == nullptr || data->d_buf == nullptr) return None;
  return Option<Slice<u8>>(Slice<u8>(static_cast<const u8*>(data->d_buf), data->d_size));
}

// Calls visit(scn, shdr, name) for each section until it returns true; answers whether one
// did.
template <class F>
bool for_each_section(::Elf* elf, F&& visit) {
  const Api& a = api();
  size_t shstrndx;
  if (a.elf_getshdrstrndx(elf, &shstrndx) != 0) return false;
  for (::Elf_Scn* scn = a.elf_nextscn(elf, nullptr); scn != nullptr;
       scn = a.elf_nextscn(elf, scn)) {
    GElf_Shdr shdr;
    if (a.gelf_getshdr(scn, &shdr) == nullptr) continue;
    const char* name = a.elf_strptr(elf, shstrndx, shdr.sh_name);
    if (name == nullptr) continue;
    if (visit(scn, shdr, Str(name))) return true;
  }
  return false;
}

// An image this reader can take in place: a 64-bit little-endian ELF object, the only kind a
// process on this platform loads.
bool native_elf(Slice<u8> image) {
  return image.len() >= 64 && image[0] == 0x7f && image[1] == 'E' && image[2] == 'L' &&
         image[3] == 'F' && image[EI_CLASS] == ELFCLASS64 && image[EI_DATA] == ELFDATA2LSB;
}

}  // namespace

bool object_reader_available() {
  return api().elf_ok;
}
bool dwarf_reader_available() {
  return api().dw_ok;
}

Option<Object> Object::parse(Slice<u8> image) {
  if (!native_elf(image) || !object_reader_available()) return None;
  ::Elf* elf =
      api().elf_memory(const_cast<char*>(reinterpret_cast<const char*>(image.data())), image.len());
  if (elf == nullptr) return None;
  if (api().elf_kind(elf) != ELF_K_ELF) {
    api().elf_end(elf);
    return None;
  }
  return Option<Object>(Object(elf));
}

Object::Object(Object&& o) noexcept
    : elf_(o.elf_),
      symbols_(::std::move(o.symbols_)),
      sizes_(::std::move(o.sizes_)),
      symbols_built_(o.symbols_built_) {
  o.elf_ = nullptr;
}

Object::~Object() {
  if (elf_ != nullptr) API.elf_end(as_elf(elf_));
}

Option<Slice<u8>> Object::section(Str name) const {
  Option<Slice<u8>> found;
  for_each_section(as_elf(elf_), [&](::Elf_Scn* scn, const GElf_Shdr& shdr, Str n) {
    if (n != name) return false;
    found = section_bytes(scn, shdr);
    return true;
  });
  return found;
}

Option<Slice<u8>> Object::build_id() const {
  Option<Slice<u8>> found;
  for_each_section(as_elf(elf_), [&](::Elf_Scn* scn, const GElf_Shdr& shdr, Str) {
    if (shdr.sh_type != SHT_NOTE) return false;
    ::Elf_Data* data = api().elf_getdata(scn, nullptr);
    if (data == nullptr) return false;
    GElf_Nhdr nhdr;
    size_t name_at, desc_at;
    for (size_t at = 0; (at = api().gelf_getnote(data, at, &nhdr, &name_at, &desc_at)) != 0;) {
      const u8* base = static_cast<const u8*>(data->d_buf);
      if (nhdr.n_type == NT_GNU_BUILD_ID && nhdr.n_namesz == 4 &&
          __builtin_memcmp(base + name_at, "GNU", 4) == 0) {
        found = Option<Slice<u8>>(Slice<u8>(base + desc_at, nhdr.n_descsz));
        return true;
      }
    }
    return false;
  });
  return found;
}

Option<DebugLink> Object::gnu_debuglink() const {
  Option<Slice<u8>> bytes = section(".gnu_debuglink");
  if (bytes.is_none()) return None;
  Slice<u8> b = *bytes;
  usize nul = 0;
  while (nul < b.len() && b[nul] != 0) ++nul;
  usize crc_at = (nul + 4) & ~usize{3};  // the name, its NUL and padding to 4 bytes
  if (nul == 0 || crc_at + 4 > b.len()) return None;
  u32 crc;
  __builtin_memcpy(&crc, b.data() + crc_at, 4);
  return Option<DebugLink>(DebugLink{Slice<u8>(b.data(), nul), crc});
}

Option<AltLink> Object::gnu_debugaltlink() const {
  Option<Slice<u8>> bytes = section(".gnu_debugaltlink");
  if (bytes.is_none()) return None;
  Slice<u8> b = *bytes;
  usize nul = 0;
  while (nul < b.len() && b[nul] != 0) ++nul;
  if (nul == 0 || nul >= b.len()) return None;
  return Option<AltLink>(
      AltLink{Slice<u8>(b.data(), nul), Slice<u8>(b.data() + nul + 1, b.len() - nul - 1)});
}

bool Object::has_dwo_sections() const {
  return for_each_section(as_elf(elf_),
                          [](::Elf_Scn*, const GElf_Shdr&, Str n) { return n.ends_with(".dwo"); });
}

void Object::build_symbols() const {
  if (symbols_built_) return;
  symbols_built_ = true;
  const Api& a = api();
  ::Elf* elf = as_elf(elf_);
  // The full table when there is one, else the dynamic symbols.
  for (u32 type : {u32{SHT_SYMTAB}, u32{SHT_DYNSYM}}) {
    for_each_section(elf, [&](::Elf_Scn* scn, const GElf_Shdr& shdr, Str) {
      if (shdr.sh_type != type || shdr.sh_entsize == 0) return false;
      ::Elf_Data* data = a.elf_getdata(scn, nullptr);
      if (data == nullptr) return true;
      usize count = shdr.sh_size / shdr.sh_entsize;
      for (usize i = 0; i < count; ++i) {
        GElf_Sym sym;
        if (a.gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) break;
        u32 kind = GELF_ST_TYPE(sym.st_info);
        if ((kind != STT_FUNC && kind != STT_GNU_IFUNC) || sym.st_shndx == SHN_UNDEF ||
            sym.st_value == 0)
          continue;
        const char* name = a.elf_strptr(elf, shdr.sh_link, sym.st_name);
        if (name == nullptr || *name == 0) continue;
        symbols_.push(TableSymbol{static_cast<usize>(sym.st_value), c_bytes(name)});
        sizes_.push(static_cast<usize>(sym.st_size));
      }
      return true;
    });
    if (!symbols_.is_empty()) break;
  }
  // Sorted by address through an index permutation, keeping each size beside its symbol.
  struct Entry {
    TableSymbol sym;
    usize size;
  };
  ::vela::alloc::vec::Vec<Entry> entries =
      ::vela::alloc::vec::Vec<Entry>::with_capacity(symbols_.len());
  for (usize i = 0; i < symbols_.len(); ++i) entries.push(Entry{symbols_[i], sizes_[i]});
  heap_sort(entries.data(), entries.len(),
            [](const Entry& x, const Entry& y) { return x.sym.address < y.sym.address; });
  for (usize i = 0; i < entries.len(); ++i) {
    symbols_[i] = entries[i].sym;
    sizes_[i] = entries[i].size;
  }
}

bool Object::has_symbols() const {
  build_symbols();
  return !symbols_.is_empty();
}

Option<TableSymbol> Object::symbol_at(usize svma) const {
  build_symbols();
  // The last symbol starting at or below the address.
  usize lo = 0, hi = symbols_.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (symbols_[mid].address <= svma)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return None;
  usize i = lo - 1;
  if (sizes_[i] != 0 && svma - symbols_[i].address >= sizes_[i]) return None;
  return Option<TableSymbol>(symbols_[i]);
}

// The reader's state: the DWARF session, the supplementary one, and two indexes built as
// lookups need them (neither depends on .debug_aranges, which not every compiler emits): from
// address ranges to compilation units, and within a unit, from address ranges to the functions
// and inlined instances that hold them, each with the instance it is nested in. A lookup is then
// two binary searches and a walk up the nesting, instead of a walk over the unit's DIE tree.
struct Dwarf::State {
  ::Dwarf* dw;
  ::Dwarf* sup = nullptr;
  struct Scope {
    Dwarf_Die die;
    u32 parent;  // the enclosing function or inlined instance, NO_PARENT for a function
    bool inlined;
  };
  struct ScopeRange {
    u64 start;
    u64 end;
    u32 scope;
    u32 depth;
  };
  static constexpr u32 NO_PARENT = ~u32{0};
  struct Unit {
    Dwarf_Die cudie;   // the unit, or the skeleton of a split unit
    Dwarf_Die scopes;  // where its DIE tree is: the unit itself or the split unit
    bool scanned = false;
    ::vela::alloc::vec::Vec<Scope> functions;
    ::vela::alloc::vec::Vec<ScopeRange> ranges;
  };
  struct Range {
    u64 start;
    u64 end;
    usize unit;
  };
  ::vela::alloc::vec::Vec<Unit> units;
  ::vela::alloc::vec::Vec<Range> ranges;
  bool indexed = false;

  void index();
  Unit* unit_for(u64 svma);
  static void scan(Unit& unit);
  static void scan_children(Unit& unit, Dwarf_Die* parent, u32 parent_scope, u32 depth);
  // The innermost function or inlined instance of `unit` holding `svma`, or NO_PARENT.
  static u32 innermost(const Unit& unit, u64 svma);
};

void Dwarf::State::scan_children(Unit& unit, Dwarf_Die* parent, u32 parent_scope, u32 depth) {
  const Api& a = api();
  Dwarf_Die child;
  if (a.dwarf_child(parent, &child) != 0) return;
  do {
    int tag = a.dwarf_tag(&child);
    switch (tag) {
      case DW_TAG_subprogram:
      case DW_TAG_inlined_subroutine:
      case DW_TAG_entry_point: {
        u32 id = static_cast<u32>(unit.functions.len());
        bool any = false;
        Dwarf_Addr base, start, end;
        for (ptrdiff_t off = 0; (off = a.dwarf_ranges(&child, off, &base, &start, &end)) > 0;) {
          if (end <= start) continue;
          unit.ranges.push(ScopeRange{start, end, id, depth});
          any = true;
        }
        // A declaration (no code of its own) holds no instances either.
        if (!any) break;
        unit.functions.push(Scope{child,
                                  tag == DW_TAG_inlined_subroutine ? parent_scope : NO_PARENT,
                                  tag == DW_TAG_inlined_subroutine});
        scan_children(unit, &child, id, depth + 1);
        break;
      }
      case DW_TAG_lexical_block:
      case DW_TAG_try_block:
      case DW_TAG_catch_block:
      case DW_TAG_namespace:
        scan_children(unit, &child, parent_scope, depth + 1);
        break;
      default:
        break;
    }
  } while (a.dwarf_siblingof(&child, &child) == 0);
}

void Dwarf::State::scan(Unit& unit) {
  if (unit.scanned) return;
  unit.scanned = true;
  scan_children(unit, &unit.scopes, NO_PARENT, 0);
  heap_sort(unit.ranges.data(), unit.ranges.len(), [](const ScopeRange& x, const ScopeRange& y) {
    return x.start < y.start || (x.start == y.start && x.depth < y.depth);
  });
}

u32 Dwarf::State::innermost(const Unit& unit, u64 svma) {
  usize lo = 0, hi = unit.ranges.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (unit.ranges[mid].start <= svma)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Instances nest, so of the ranges holding the address the one that starts last (and, at
  // the same start, lies deepest) is the innermost.
  for (usize i = lo; i-- > 0;) {
    const ScopeRange& r = unit.ranges[i];
    if (svma < r.end) return r.scope;
  }
  return NO_PARENT;
}

void Dwarf::State::index() {
  if (indexed) return;
  indexed = true;
  const Api& a = api();
  Dwarf_CU* cu = nullptr;
  Dwarf_CU* next;
  Dwarf_Half version;
  u8 unit_type;
  Dwarf_Die cudie, subdie;
  while (a.dwarf_get_units(dw, cu, &next, &version, &unit_type, &cudie, &subdie) == 0) {
    cu = next;
    if (unit_type != DW_UT_compile && unit_type != DW_UT_skeleton && unit_type != DW_UT_partial)
      continue;
    bool split = unit_type == DW_UT_skeleton && subdie.cu != nullptr;
    usize id = units.len();
    Unit unit;
    unit.cudie = cudie;
    unit.scopes = split ? subdie : cudie;
    units.push(::std::move(unit));
    Dwarf_Addr base, start, end;
    for (ptrdiff_t off = 0; (off = a.dwarf_ranges(&cudie, off, &base, &start, &end)) > 0;) {
      if (end > start) ranges.push(Range{start, end, id});
    }
  }
  heap_sort(ranges.data(), ranges.len(),
            [](const Range& x, const Range& y) { return x.start < y.start; });
}

Dwarf::State::Unit* Dwarf::State::unit_for(u64 svma) {
  index();
  usize lo = 0, hi = ranges.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (ranges[mid].start <= svma)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Ranges rarely overlap; look a few back in case an enclosing one starts earlier.
  for (usize back = 0; back < 8 && lo > back; ++back) {
    const Range& r = ranges[lo - 1 - back];
    if (svma < r.end) return &units[r.unit];
  }
  return nullptr;
}

namespace {

// The function's linkage (mangled) name, following its abstract origin and the declaration it
// completes; else its plain name, with `linkage` false.
Slice<u8> die_name(Dwarf_Die* die, bool& linkage) {
  const Api& a = api();
  Dwarf_Attribute attr;
  for (unsigned name :
       {unsigned{DW_AT_linkage_name}, unsigned{DW_AT_MIPS_linkage_name}, unsigned{DW_AT_name}}) {
    if (a.dwarf_attr_integrate(die, name, &attr) != nullptr) {
      const char* s = a.dwarf_formstring(&attr);
      if (s != nullptr && *s != 0) {
        linkage = name != DW_AT_name;
        return c_bytes(s);
      }
    }
  }
  linkage = false;
  return Slice<u8>();
}

u32 die_udata(Dwarf_Die* die, unsigned name) {
  const Api& a = api();
  Dwarf_Attribute attr;
  Dwarf_Word value;
  if (a.dwarf_attr_integrate(die, name, &attr) == nullptr || a.dwarf_formudata(&attr, &value) != 0)
    return 0;
  return value > 0xFFFFFFFFu ? 0 : static_cast<u32>(value);
}

// The call site of an inlined function: the place the next frame out reports.
void call_site(Dwarf_Die* inlined, FrameInfo& out) {
  const Api& a = api();
  out.file = Slice<u8>();
  out.line = die_udata(inlined, DW_AT_call_line);
  out.column = die_udata(inlined, DW_AT_call_column);
  Dwarf_Attribute attr;
  Dwarf_Word index;
  Dwarf_Die cu;
  Dwarf_Files* files;
  size_t count;
  if (a.dwarf_attr_integrate(inlined, DW_AT_call_file, &attr) == nullptr ||
      a.dwarf_formudata(&attr, &index) != 0 ||
      a.dwarf_diecu(inlined, &cu, nullptr, nullptr) == nullptr ||
      a.dwarf_getsrcfiles(&cu, &files, &count) != 0 || index >= count)
    return;
  out.file = c_bytes(a.dwarf_filesrc(files, index, nullptr, nullptr));
}

}  // namespace

Option<Dwarf> Dwarf::open(const Object& debug) {
  if (!dwarf_reader_available()) return None;
  ::Dwarf* dw = api().dwarf_begin_elf(as_elf(debug.raw()), DWARF_C_READ, nullptr);
  if (dw == nullptr) return None;
  auto state = ::vela::alloc::boxed::Box<State>::make();
  state->dw = dw;
  return Option<Dwarf>(Dwarf(state.into_raw()));
}

Dwarf::Dwarf(Dwarf&& o) noexcept : state_(o.state_) {
  o.state_ = nullptr;
}

Dwarf::~Dwarf() {
  if (state_ == nullptr) return;
  API.dwarf_end(state_->dw);
  if (state_->sup != nullptr) API.dwarf_end(state_->sup);
  (void)::vela::alloc::boxed::Box<State>::from_raw(state_);
}

void Dwarf::set_supplementary(const Object& sup) {
  if (state_->sup != nullptr) return;
  state_->sup = api().dwarf_begin_elf(as_elf(sup.raw()), DWARF_C_READ, nullptr);
  if (state_->sup != nullptr) api().dwarf_setalt(state_->dw, state_->sup);
}

usize Dwarf::frames(u64 svma, void (*frame)(const FrameInfo&, void*), void* data) const {
  const Api& a = api();
  State::Unit* unit = state_->unit_for(svma);
  if (unit == nullptr) return 0;
  Dwarf_Die cudie = unit->cudie;

  FrameInfo place{Slice<u8>(), Slice<u8>(), 0, 0, false, false};
  if (Dwarf_Line* line = a.dwarf_getsrc_die(&cudie, svma)) {
    int lineno = 0, column = 0;
    place.file = c_bytes(a.dwarf_linesrc(line, nullptr, nullptr));
    if (a.dwarf_lineno(line, &lineno) == 0 && lineno > 0) place.line = static_cast<u32>(lineno);
    if (a.dwarf_linecol(line, &column) == 0 && column > 0) place.column = static_cast<u32>(column);
  }

  State::scan(*unit);
  usize reported = 0;
  for (u32 at = State::innermost(*unit, svma); at != State::NO_PARENT;) {
    State::Scope& scope = unit->functions[at];
    place.name = die_name(&scope.die, place.linkage_name);
    place.inlined = scope.inlined;
    frame(place, data);
    ++reported;
    if (!scope.inlined) break;  // the enclosing function ends the chain
    call_site(&scope.die, place);
    at = scope.parent;
  }
  if (reported == 0 && !place.file.is_empty()) {
    // A place without a function (code whose unit describes no functions): the caller names it
    // from the symbol table.
    place.name = Slice<u8>();
    place.linkage_name = false;
    place.inlined = false;
    frame(place, data);
    reported = 1;
  }
  return reported;
}

#else  // without the headers of the two libraries: no reader, every parse gives none

bool object_reader_available() {
  return false;
}
bool dwarf_reader_available() {
  return false;
}

Option<Object> Object::parse(Slice<u8>) {
  return None;
}
Object::Object(Object&& o) noexcept : elf_(o.elf_) {
  o.elf_ = nullptr;
}
Object::~Object() {}
Option<Slice<u8>> Object::section(Str) const {
  return None;
}
Option<Slice<u8>> Object::build_id() const {
  return None;
}
Option<DebugLink> Object::gnu_debuglink() const {
  return None;
}
Option<AltLink> Object::gnu_debugaltlink() const {
  return None;
}
bool Object::has_dwo_sections() const {
  return false;
}
void Object::build_symbols() const {}
bool Object::has_symbols() const {
  return false;
}
Option<TableSymbol> Object::symbol_at(usize) const {
  return None;
}

struct Dwarf::State {};
Option<Dwarf> Dwarf::open(const Object&) {
  return None;
}
Dwarf::Dwarf(Dwarf&& o) noexcept : state_(o.state_) {
  o.state_ = nullptr;
}
Dwarf::~Dwarf() {}
void Dwarf::set_supplementary(const Object&) {}
usize Dwarf::frames(u64, void (*)(const FrameInfo&, void*), void*) const {
  return 0;
}

#endif

}  // namespace vela::std::sys::symbolize::elf
