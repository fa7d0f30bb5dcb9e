// The demangler: both schemes with and without their hashes, the names it must refuse, and
// bounded work on hostile input.
#include "vela/std/backtrace/demangle/demangle.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "vela/alloc/fmt/front_end.h"
#include "vela/std/backtrace/symbol_name.h"

namespace {

using vela::std::backtrace::demangle::Demangle;

std::string str(const vela::alloc::string::String& s) {
  return std::string(s.as_str().data(), s.as_str().len());
}

// The demangled text with and without the hash, or "<refused>".
std::pair<std::string, std::string> demangle(const std::string& mangled) {
  auto d = Demangle::try_demangle(vela::Str(mangled.data(), mangled.size()));
  if (d.is_none()) return {"<refused>", "<refused>"};
  return {str(vela::format("{}", *d)), str(vela::format("{:#}", *d))};
}

struct Case {
  const char* mangled;
  const char* with_hash;
  const char* without_hash;
};

TEST(Demangle, LegacyScheme) {
  const Case cases[] = {
      {"_ZN4core3fmt5write17h0123456789abcdefE", "core::fmt::write::h0123456789abcdef",
       "core::fmt::write"},
      {"ZN3foo3barE", "foo::bar", "foo::bar"},
      {"__ZN3foo3barE", "foo::bar", "foo::bar"},
      // Escapes: punctuation, code points, ".." for "::", and a leading "_$".
      {"_ZN4core3ptr85drop_in_place$LT$std..rt..lang_start$LT$$LP$$RP$$GT$..$u7b$$u7b$closure$u7d$$"
       "u7d$$GT$17h0123456789abcdefE",
       "core::ptr::drop_in_place<std::rt::lang_start<()>::{{closure}}>::h0123456789abcdef",
       "core::ptr::drop_in_place<std::rt::lang_start<()>::{{closure}}>"},
      {"_ZN58_$LT$alloc..string..String$u20$as$u20$core..fmt..Debug$GT$3fmt17h0123456789abcdefE",
       "<alloc::string::String as core::fmt::Debug>::fmt::h0123456789abcdef",
       "<alloc::string::String as core::fmt::Debug>::fmt"},
      {"_ZN3foo11$RF$$BP$$C$3bar17h0000000000000000E", "foo::&*,::bar::h0000000000000000",
       "foo::&*,::bar"},
      // A last element that only looks like a hash stays.
      {"_ZN3foo16h0123456789abcdeE", "foo::h0123456789abcde", "foo::h0123456789abcde"},
      {"_ZN17h0123456789abcdefE", "h0123456789abcdef", "h0123456789abcdef"},
      // Suffixes: a clone's stays, the code generator's own goes.
      {"_ZN3foo3bar17h0123456789abcdefE.cold", "foo::bar::h0123456789abcdef.cold", "foo::bar.cold"},
      {"_ZN3foo3bar17h0123456789abcdefE.llvm.1234", "foo::bar::h0123456789abcdef", "foo::bar"},
      // An escape that is not understood leaves the rest of its element as it is.
      {"_ZN7foo$XY$3barE", "foo$XY$::bar", "foo$XY$::bar"},
      // Refused: no elements, no end, a length past the end, a leading zero, trailing text,
      // a byte that is not printable ASCII, C++ names with parameters.
      {"_ZNE", "<refused>", "<refused>"},
      {"_ZN3foo", "<refused>", "<refused>"},
      {"_ZN9fooE", "<refused>", "<refused>"},
      {"_ZN03fooE", "<refused>", "<refused>"},
      {"_ZN3fooEx", "<refused>", "<refused>"},
      {"_ZN3f\x01oE", "<refused>", "<refused>"},
      {"_ZN4vela4mainEv", "<refused>", "<refused>"},
      {"_ZN99999999999999999999999fooE", "<refused>", "<refused>"},
      {"main", "<refused>", "<refused>"},
  };
  for (const Case& c : cases) {
    auto [with_hash, without] = demangle(c.mangled);
    EXPECT_EQ(with_hash, c.with_hash) << c.mangled;
    EXPECT_EQ(without, c.without_hash) << c.mangled;
  }
}

TEST(Demangle, V0Scheme) {
  const Case cases[] = {
      {"_RNvCs1234_4core5write", "core[3c1bf]::write", "core::write"},
      {"_RNvNtCs1234_4core3fmt5write", "core[3c1bf]::fmt::write", "core::fmt::write"},
      {"RNvC3foo3bar", "foo::bar", "foo::bar"},
      // Closures and shims in their special namespaces, with their disambiguators.
      {"_RNCNvC3foo4main0B3_", "foo::main::{closure#0}", "foo::main::{closure#0}"},
      {"_RNCNvC3foo4mains_0B3_", "foo::main::{closure#1}", "foo::main::{closure#1}"},
      {"_RNSNvC3foo4main6vtable", "foo::main::{shim:vtable#0}", "foo::main::{shim:vtable#0}"},
      // Generic arguments: basic types, references, slices, arrays, tuples and pointers.
      {"_RINvC3foo3barmE", "foo::bar::<u32>", "foo::bar::<u32>"},
      {"_RINvC3foo3barReQShEB3_", "<refused>", "<refused>"},
      {"_RINvC3foo3barReQShE", "foo::bar::<&str, &mut [u8]>", "foo::bar::<&str, &mut [u8]>"},
      {"_RINvC3foo3barAhKj4_EE", "<refused>", "<refused>"},
      {"_RINvC3foo3barAhKj4_E", "<refused>", "<refused>"},
      {"_RINvC3foo3barAhj4_E", "foo::bar::<[u8; 4]>", "foo::bar::<[u8; 4]>"},
      {"_RINvC3foo3barTlmEThEPaOuE", "foo::bar::<(i32, u32), (u8,), *const i8, *mut ()>",
       "foo::bar::<(i32, u32), (u8,), *const i8, *mut ()>"},
      // Paths inside types print their generics without "::".
      {"_RINvC3foo3barINtC5alloc3VecmEE", "foo::bar::<alloc::Vec<u32>>",
       "foo::bar::<alloc::Vec<u32>>"},
      // Inherent and trait impls.
      {"_RNvMNtC3foo3modNtB2_6Widget3new", "<foo::mod::Widget>::new", "<foo::mod::Widget>::new"},
      {"_RNvXC3fooNtB2_6WidgetNtNtC4core3fmt5Debug3fmt", "<foo::Widget as core::fmt::Debug>::fmt",
       "<foo::Widget as core::fmt::Debug>::fmt"},
      // Constants: integers (negative too), booleans, characters, a placeholder.
      {"_RINvC3foo3barKj2a_KanB_KbKb1_Kc41_KpE", "<refused>", "<refused>"},
      {"_RINvC3foo3barKj2a_Kan5_Kb1_Kc41_KpE", "foo::bar::<42, -5, true, 'A', _>",
       "foo::bar::<42, -5, true, 'A', _>"},
      // Functions, with binders, unsafe and an ABI; dyn traits with a lifetime.
      {"_RINvC3foo3barFUKCmEuE", "foo::bar::<unsafe extern \"C\" fn(u32)>",
       "foo::bar::<unsafe extern \"C\" fn(u32)>"},
      {"_RINvC3foo3barFG_RL0_hEmE", "foo::bar::<for<'a> fn(&'a u8) -> u32>",
       "foo::bar::<for<'a> fn(&'a u8) -> u32>"},
      {"_RINvC3foo3barDNtC3foo5TraitEL_E", "foo::bar::<dyn foo::Trait>",
       "foo::bar::<dyn foo::Trait>"},
      // Punycode identifiers.
      {"_RNvC3foou7caa_8ma", "foo::caña", "foo::caña"},
      {"_RNvC3foou13ncd_dma1a7bzb", "foo::ünïcödé", "foo::ünïcödé"},
      {"_RNvC3foou7caa_8m", "<refused>", "<refused>"},
      // A suffix after the path.
      {"_RNvC3foo3bar.cold", "foo::bar.cold", "foo::bar.cold"},
      // Refused: a back-reference that does not point backwards, an unknown tag, trailing
      // text, an explicit version, lower case after the prefix.
      {"_RNvB0_3foo", "<refused>", "<refused>"},
      {"_RNvC3foo3barx", "<refused>", "<refused>"},
      {"_RQ", "<refused>", "<refused>"},
      {"_R0NvC3foo3bar", "<refused>", "<refused>"},
      {"_Rnvc3foo3bar", "<refused>", "<refused>"},
      {"Read", "<refused>", "<refused>"},
  };
  for (const Case& c : cases) {
    auto [with_hash, without] = demangle(c.mangled);
    EXPECT_EQ(with_hash, c.with_hash) << c.mangled;
    EXPECT_EQ(without, c.without_hash) << c.mangled;
  }
}

// A back-reference to `pos` (counted from the first byte after "_R").
std::string backref(size_t pos) {
  if (pos == 0) return "B_";
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out;
  for (size_t v = pos - 1;; v /= 62) {
    out.insert(out.begin(), digits[v % 62]);
    if (v < 62) break;
  }
  return "B" + out + "_";
}

TEST(Demangle, BackReferencesAreFollowedAndBounded) {
  // A back-reference prints what it points at again.
  std::string body = "INvC3foo3barINtC5alloc3VecmE";
  EXPECT_EQ(demangle("_R" + body + backref(12) + "E").first,
            "foo::bar::<alloc::Vec<u32>, alloc::Vec<u32>>");
  // Each tuple holds two references to the one before it, doubling the output: forty levels
  // would print a trillion characters, and the walk gives up within its budget instead.
  auto doubling = [](int levels) {
    std::string b = "INvC3foo3barTmmE";
    size_t prev = 12;
    for (int i = 0; i < levels; ++i) {
      size_t at = b.size();
      b += "T" + backref(prev) + backref(prev) + "E";
      prev = at;
    }
    return "_R" + b + "E";
  };
  EXPECT_EQ(demangle(doubling(1)).first, "foo::bar::<(u32, u32), ((u32, u32), (u32, u32))>");
  EXPECT_EQ(demangle(doubling(40)).first, "<refused>");
  // Nesting deeper than the limit is refused, not followed until the stack runs out.
  EXPECT_EQ(demangle("_RINvC3foo3bar" + std::string(100000, 'R') + "mE").first, "<refused>");
}

TEST(Demangle, RandomInputIsAcceptedOrRefusedQuickly) {
  // A short sample of what the fuzz target does at length: random bytes after each prefix.
  std::mt19937_64 rng(17);
  const char* prefixes[] = {"_R", "_ZN", "_RIN", "_RNv"};
  const char alphabet[] = "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$.";
  for (int i = 0; i < 20000; ++i) {
    std::string s = prefixes[i % 4];
    size_t len = rng() % 40;
    for (size_t k = 0; k < len; ++k) s += alphabet[rng() % (sizeof alphabet - 1)];
    auto d = Demangle::try_demangle(vela::Str(s.data(), s.size()));
    if (d.is_some()) {
      // An accepted name prints both ways.
      EXPECT_FALSE(vela::format("{}", *d).as_str().is_empty() && !s.empty());
      (void)vela::format("{:#}", *d);
    }
  }
}

TEST(SymbolName, DemangledCxxOrRaw) {
  auto show = [](const char* bytes, size_t len, bool alternate) {
    vela::std::backtrace::SymbolName name(
        vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(bytes), len));
    return str(alternate ? vela::format("{:#}", name) : vela::format("{}", name));
  };
  const char legacy[] = "_ZN3foo3bar17h0123456789abcdefE";
  EXPECT_EQ(show(legacy, sizeof legacy - 1, false), "foo::bar::h0123456789abcdef");
  EXPECT_EQ(show(legacy, sizeof legacy - 1, true), "foo::bar");
  const char cxx[] = "_ZN4vela3std2rt19lang_start_internalEv";
  EXPECT_EQ(show(cxx, sizeof cxx - 1, false), "vela::std::rt::lang_start_internal()");
  EXPECT_EQ(show(cxx, sizeof cxx - 1, true), "vela::std::rt::lang_start_internal()");
  const char plain[] = "main";
  EXPECT_EQ(show(plain, 4, false), "main");
  // Invalid UTF-8 is never demangled: each broken sequence prints as U+FFFD.
  const char broken[] = "_ZN3f\xffo3barE";
  EXPECT_EQ(show(broken, sizeof broken - 1, false), "_ZN3f\xEF\xBF\xBDo3barE");
}

}  // namespace
