// The C++ front end of the format engine: format strings checked and compiled at compile time.
//
//   vela::write(sink, "{} + {} = {:>4}", a, b, a + b);
//   vela::panic("index {} out of range", i);
//
// The format string is parsed by a consteval constructor into the tables of an Arguments value
// (literal pieces, argument entries, placeholder records); a malformed string, an argument
// index out of range, an unused argument, or an argument whose type lacks the trait its
// placeholder names is a compile error. Nothing is parsed at run time: a call only fills in
// the argument entries (the value pointers) and hands the tables to the engine.
//
// Syntax: text, "{{" and "}}" for literal braces, and placeholders
//   '{' [position] [':' [[fill] align] [sign] ['#'] ['0'] [width] ['.' precision] [trait]] '}'
// align: '<' '^' '>'; sign: '+' '-'; width: N or N$ (from argument N); precision: N, N$ or
// '*' (from the next argument); trait: nothing (Display), '?' (Debug), 'x?' 'X?' (Debug in
// hexadecimal), 'x' 'X' 'o' 'b' 'e' 'E' 'p'. Arguments are taken in order unless a position
// is given. User types take part by specializing the trait templates of vela/core/fmt/traits.h.
//
// This header is the part of the front end that needs no heap, so every layer of the library
// can format with it: format_args, write to a sink or a formatter, panic and the assertions.
// Programs include vela/format.h, which adds `vela::format` (a new String), writing into a
// String, and the text forms of every library type.
#pragma once

#include <new>
#include <type_traits>

#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/fmt/write.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/panic/location.h"
#include "vela/core/panicking/assert.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

// The entry points are always inlined: the compiled format string is then a constant at the
// call site, and building the Arguments folds into a few stores of argument pointers.
#define VELA_FMT_INLINE [[gnu::always_inline]] inline

namespace vela::fmt_frontend {

using core::fmt::FormatFn;
using core::panic::location::Location;

// The traits a placeholder can name, as indices into the per-type function tables.
enum Trait : u8 {
  T_DISPLAY,
  T_DEBUG,
  T_LOWER_HEX,
  T_UPPER_HEX,
  T_OCTAL,
  T_BINARY,
  T_LOWER_EXP,
  T_UPPER_EXP,
  T_POINTER,
  TRAIT_COUNT,
  T_COUNT_ARG = 0xFE,  // an argument used as a width or precision
  T_NOOP = 0xFF,       // an entry that writes nothing (splits a piece around an escaped brace)
};

template <template <class> class Tr, class T>
core::fmt::Result thunk(const void* p, core::fmt::Formatter& f) {
  return Tr<T>::fmt(*static_cast<const T*>(p), f);
}

template <template <class> class Tr, class T>
constexpr FormatFn fn_if_implemented() {
  if constexpr (core::fmt::Implements<Tr, T>) {
    return &thunk<Tr, T>;
  } else {
    return nullptr;
  }
}

// Whether T implements each trait, for the compile-time checks (comparing function addresses
// is not a constant expression under every instrumentation).
template <class T>
inline constexpr bool TRAIT_HAS[TRAIT_COUNT] = {
    core::fmt::Implements<core::fmt::Display, T>,  core::fmt::Implements<core::fmt::Debug, T>,
    core::fmt::Implements<core::fmt::LowerHex, T>, core::fmt::Implements<core::fmt::UpperHex, T>,
    core::fmt::Implements<core::fmt::Octal, T>,    core::fmt::Implements<core::fmt::Binary, T>,
    core::fmt::Implements<core::fmt::LowerExp, T>, core::fmt::Implements<core::fmt::UpperExp, T>,
    core::fmt::Implements<core::fmt::Pointer, T>,
};

// The formatting function of each trait for T, null where T lacks the trait. A static table
// per type, so a call site needs no storage for it.
template <class T>
inline constexpr FormatFn TRAIT_FNS[TRAIT_COUNT] = {
    fn_if_implemented<core::fmt::Display, T>(),  fn_if_implemented<core::fmt::Debug, T>(),
    fn_if_implemented<core::fmt::LowerHex, T>(), fn_if_implemented<core::fmt::UpperHex, T>(),
    fn_if_implemented<core::fmt::Octal, T>(),    fn_if_implemented<core::fmt::Binary, T>(),
    fn_if_implemented<core::fmt::LowerExp, T>(), fn_if_implemented<core::fmt::UpperExp, T>(),
    fn_if_implemented<core::fmt::Pointer, T>(),
};

inline core::fmt::Result noop_fmt(const void*, core::fmt::Formatter&) {
  return core::fmt::ok();
}
inline constexpr char NOOP_VALUE = 0;

// The value of an argument used as a count; anything above 65535 (or negative) is mapped to
// 65536 so that building the count entry reports it out of range.
template <class T>
constexpr usize to_count(const T& v) {
  if constexpr (core::fmt::is_fmt_integer<T>) {
    if constexpr (::std::is_signed_v<T>) {
      if (v < 0) return 0x10000;
    }
    return v > static_cast<T>(0xFFFF) ? 0x10000 : static_cast<usize>(v);
  } else {
    return 0;
  }
}

// Compile errors. Each is a non-constexpr function: reaching one while the format string is
// parsed stops compilation with its name in the diagnostic.
void format_error_unmatched_close_brace_use_double_brace_for_literal();
void format_error_unterminated_placeholder();
void format_error_expected_close_brace_after_format_spec();
void format_error_named_arguments_are_not_supported();
void format_error_unknown_trait_letter();
void format_error_expected_precision_after_dot();
void format_error_count_above_65535();
void format_error_argument_index_out_of_range();
void format_error_argument_never_used();
void format_error_argument_lacks_the_trait_its_placeholder_names();
void format_error_count_argument_is_not_an_integer();
void format_error_too_many_placeholders_for_argument_count();

// An argument entry as the format string names it: which argument, formatted with which trait.
struct Entry {
  u8 arg = 0;
  u8 trait = T_DISPLAY;
};

// What a format string is used for: plain text, a line (a newline is appended), or a panic
// message (the caller's location is recorded with it).
enum class Mode : u8 { Text, Line, Panic };

// The compiled form of a format string, built by the consteval constructor.
//
// A call site copies this object into its frame, so it is kept small: the pieces are offsets
// into the literal, and pieces, argument entries and placeholder records share one byte
// buffer whose size grows with the number of arguments. The pieces and records in the engine's
// own layout are built from it at run time, at a cost of a few stores each.
//
// Layout of `code`: the pieces (4 bytes each: u16 start, u16 length; start 0xFFFF is the
// appended newline), then the entries (2 bytes each: argument, trait), then the placeholder
// records (10 bytes each: u32 flags, u16 width, u16 precision, u8 entry of the value, u8 count
// tags: width in bits 0-3, precision in bits 4-7; a count from an argument holds the index of
// its count entry).
template <Mode M, class... Args>
class BasicFormatString {
 public:
  static constexpr usize N = sizeof...(Args);
  static_assert(N < 255, "too many format arguments");
  static constexpr usize CODE_CAP = 40 + 16 * N;
  static constexpr usize PIECE_CAP = CODE_CAP / 4;
  static constexpr usize ENTRY_CAP = CODE_CAP / 2;
  static constexpr usize PLACEHOLDER_CAP = CODE_CAP / 10;

  template <usize L>
  consteval BasicFormatString(const char (&s)[L], Location loc = Location::caller())
      : literal(s), location_(loc) {
    parse(s, L - 1);
  }

  const char* literal;
  u8 code[CODE_CAP] = {};
  u8 npieces = 0;
  u8 nentries = 0;
  u8 nplaceholders = 0;  // 0 when the Arguments need no placeholder records
  bool formatted = false;

  constexpr usize entry_offset() const { return 4 * usize{npieces}; }
  constexpr usize placeholder_offset() const { return entry_offset() + 2 * usize{nentries}; }
  constexpr u16 u16_at(usize i) const { return static_cast<u16>(code[i] | (code[i + 1] << 8)); }
  constexpr u32 u32_at(usize i) const {
    return static_cast<u32>(u16_at(i)) | (static_cast<u32>(u16_at(i + 2)) << 16);
  }

  // The caller's location, recorded for panic messages only.
  constexpr Location location() const {
    if constexpr (M == Mode::Panic) {
      return location_.loc;
    } else {
      return Location{};
    }
  }

 private:
  struct NoLocation {
    constexpr NoLocation(const Location&) {}
  };
  struct WithLocation {
    Location loc;
    constexpr WithLocation(const Location& l) : loc(l) {}
  };
  [[no_unique_address]] ::std::conditional_t<M == Mode::Panic, WithLocation, NoLocation> location_;

  static constexpr bool IS_COUNT_TYPE[N + 1] = {core::fmt::is_fmt_integer<Args>..., false};
  static constexpr bool implements(usize arg, u8 trait) {
    constexpr const bool* tables[N + 1] = {TRAIT_HAS<Args>..., nullptr};
    return tables[arg][trait];
  }

  // A placeholder as parsed: argument indices, not yet entry indices.
  struct Raw {
    u32 flags = core::fmt::flags::DEFAULT;
    u16 width = 0, precision = 0;
    u8 width_tag = core::fmt::Count::Implied, precision_tag = core::fmt::Count::Implied;
    usize width_arg = 0, precision_arg = 0;
    usize arg = 0;
    u8 trait = T_DISPLAY;
  };

  static constexpr usize PARSE_CAP = 256;
  static constexpr u16 NEWLINE_PIECE = 0xFFFF;

  struct Parser {
    const char* s;
    usize len;
    usize pos = 0;
    usize next_arg = 0;
    // The piece being collected: s[start, end), contiguous in the literal.
    usize start = 0, end = 0;
    bool has_text = false;
    // Set after an escaped brace in the middle of a piece: the text that follows is not
    // contiguous with the piece, so more text needs a split.
    bool sealed = false;
    // Pieces (start, length) and placeholders as parsed.
    usize piece_start[PARSE_CAP] = {};
    usize piece_len[PARSE_CAP] = {};
    usize npieces = 0;
    Raw raw[PARSE_CAP] = {};
    usize nraw = 0;
    Entry entries[PARSE_CAP] = {};
    usize nentries = 0;

    constexpr char at(usize i) const { return i < len ? s[i] : '\0'; }
  };

  static constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static constexpr bool is_ident_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static constexpr bool is_align(char c) { return c == '<' || c == '^' || c == '>'; }
  static constexpr u32 align_bits(char c) {
    return c == '<' ? 0 : c == '>' ? 1 : 2;  // Left, Right, Center
  }

  static constexpr usize parse_int(Parser& p) {
    usize n = 0;
    while (is_digit(p.at(p.pos))) {
      n = n * 10 + static_cast<usize>(p.at(p.pos) - '0');
      if (n > 0xFFFF) format_error_count_above_65535();
      ++p.pos;
    }
    return n;
  }

  // The character at p.pos (UTF-8) and its length.
  static constexpr char32_t decode(const Parser& p, usize* width) {
    u8 b0 = static_cast<u8>(p.at(p.pos));
    if (b0 < 0x80) {
      *width = 1;
      return b0;
    }
    usize n = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    u32 cp = b0 & (0x7F >> n);
    for (usize i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<u8>(p.at(p.pos + i)) & 0x3F);
    *width = n;
    return static_cast<char32_t>(cp);
  }

  static constexpr void push_piece(Parser& p, usize start, usize len) {
    if (p.npieces >= PARSE_CAP) format_error_too_many_placeholders_for_argument_count();
    p.piece_start[p.npieces] = start;
    p.piece_len[p.npieces] = len;
    ++p.npieces;
  }
  static constexpr void push_current_piece(Parser& p) {
    if (p.has_text) {
      push_piece(p, p.start, p.end - p.start);
    } else {
      push_piece(p, 0, 0);
    }
  }
  static constexpr void push_raw(Parser& p, const Raw& r) {
    if (p.nraw >= PARSE_CAP) format_error_too_many_placeholders_for_argument_count();
    p.raw[p.nraw++] = r;
  }

  // Ends the current piece with a placeholder that writes nothing.
  static constexpr void split(Parser& p) {
    push_current_piece(p);
    Raw r;
    r.trait = T_NOOP;
    push_raw(p, r);
    p.has_text = false;
    p.sealed = false;
  }

  // "{{" or "}}" at p.pos: one brace of literal text.
  static constexpr void escape(Parser& p) {
    if (p.sealed) split(p);
    if (!p.has_text) {
      // Start the piece at the second brace; the text after it follows contiguously.
      p.start = p.pos + 1;
      p.end = p.pos + 2;
      p.has_text = true;
    } else {
      p.end = p.pos + 1;
      p.sealed = true;
    }
    p.pos += 2;
  }

  static constexpr void parse_spec(Parser& p, Raw& r) {
    using namespace core::fmt::flags;
    usize w = 0;
    char32_t c = decode(p, &w);
    if (p.at(p.pos) != '}' && is_align(p.at(p.pos + w))) {
      r.flags = with_fill(r.flags, c);
      r.flags = (r.flags & ~ALIGN_MASK) | (align_bits(p.at(p.pos + w)) << ALIGN_SHIFT);
      p.pos += w + 1;
    } else if (is_align(p.at(p.pos))) {
      r.flags = (r.flags & ~ALIGN_MASK) | (align_bits(p.at(p.pos)) << ALIGN_SHIFT);
      ++p.pos;
    }
    if (p.at(p.pos) == '+') {
      r.flags |= SIGN_PLUS;
      ++p.pos;
    } else if (p.at(p.pos) == '-') {
      r.flags |= SIGN_MINUS;
      ++p.pos;
    }
    if (p.at(p.pos) == '#') {
      r.flags |= ALTERNATE;
      ++p.pos;
    }
    if (p.at(p.pos) == '0' && p.at(p.pos + 1) != '$') {
      r.flags |= SIGN_AWARE_ZERO_PAD;
      ++p.pos;
    }
    if (is_digit(p.at(p.pos))) {
      usize n = parse_int(p);
      r.flags |= WIDTH;
      if (p.at(p.pos) == '$') {
        ++p.pos;
        r.width_tag = core::fmt::Count::Param;
        r.width_arg = n;
      } else {
        r.width_tag = core::fmt::Count::Is;
        r.width = static_cast<u16>(n);
      }
    } else if (is_ident_start(p.at(p.pos))) {
      // A width named by an identifier ("{:w$}"); otherwise the letters are the trait.
      usize q = p.pos;
      while (is_ident_start(p.at(q)) || is_digit(p.at(q))) ++q;
      if (p.at(q) == '$') format_error_named_arguments_are_not_supported();
    }
    if (p.at(p.pos) == '.') {
      ++p.pos;
      r.flags |= PRECISION;
      if (p.at(p.pos) == '*') {
        ++p.pos;
        r.precision_tag = core::fmt::Count::Param;
        r.precision_arg = p.next_arg++;
      } else if (is_digit(p.at(p.pos))) {
        usize n = parse_int(p);
        if (p.at(p.pos) == '$') {
          ++p.pos;
          r.precision_tag = core::fmt::Count::Param;
          r.precision_arg = n;
        } else {
          r.precision_tag = core::fmt::Count::Is;
          r.precision = static_cast<u16>(n);
        }
      } else {
        format_error_expected_precision_after_dot();
      }
    }
    char t = p.at(p.pos);
    char t2 = p.at(p.pos + 1);
    if (t == '?') {
      r.trait = T_DEBUG;
      ++p.pos;
    } else if ((t == 'x' || t == 'X') && t2 == '?') {
      r.trait = T_DEBUG;
      r.flags |= t == 'x' ? DEBUG_LOWER_HEX : DEBUG_UPPER_HEX;
      p.pos += 2;
    } else if (t != '}') {
      switch (t) {
        case 'x':
          r.trait = T_LOWER_HEX;
          break;
        case 'X':
          r.trait = T_UPPER_HEX;
          break;
        case 'o':
          r.trait = T_OCTAL;
          break;
        case 'b':
          r.trait = T_BINARY;
          break;
        case 'e':
          r.trait = T_LOWER_EXP;
          break;
        case 'E':
          r.trait = T_UPPER_EXP;
          break;
        case 'p':
          r.trait = T_POINTER;
          break;
        default:
          format_error_unknown_trait_letter();
      }
      ++p.pos;
    }
  }

  // A placeholder starting at the '{' at p.pos.
  static constexpr void placeholder(Parser& p) {
    ++p.pos;
    Raw r;
    bool explicit_pos = false;
    usize arg = 0;
    if (is_digit(p.at(p.pos))) {
      arg = parse_int(p);
      explicit_pos = true;
    } else if (is_ident_start(p.at(p.pos))) {
      format_error_named_arguments_are_not_supported();
    }
    if (p.at(p.pos) == ':') {
      ++p.pos;
      parse_spec(p, r);
    }
    if (p.pos >= p.len) format_error_unterminated_placeholder();
    if (p.at(p.pos) != '}') format_error_expected_close_brace_after_format_spec();
    ++p.pos;
    r.arg = explicit_pos ? arg : p.next_arg++;
    push_current_piece(p);
    push_raw(p, r);
    p.has_text = false;
    p.sealed = false;
  }

  static constexpr u8 entry_for(Parser& p, usize arg, u8 trait) {
    for (usize i = 0; i < p.nentries; ++i)
      if (p.entries[i].arg == arg && p.entries[i].trait == trait) return static_cast<u8>(i);
    if (p.nentries >= 255) format_error_too_many_placeholders_for_argument_count();
    p.entries[p.nentries] = Entry{static_cast<u8>(arg), trait};
    return static_cast<u8>(p.nentries++);
  }

  static constexpr void check_arg(usize arg, bool* used) {
    if (arg >= N) format_error_argument_index_out_of_range();
    used[arg] = true;
  }

  constexpr void put_u16(usize& at, usize v) {
    if (at + 2 > CODE_CAP) format_error_too_many_placeholders_for_argument_count();
    code[at] = static_cast<u8>(v);
    code[at + 1] = static_cast<u8>(v >> 8);
    at += 2;
  }
  constexpr void put_u8(usize& at, usize v) {
    if (at + 1 > CODE_CAP) format_error_too_many_placeholders_for_argument_count();
    code[at++] = static_cast<u8>(v);
  }

  constexpr void parse(const char* s, usize len) {
    if (len >= 0xFFFF) format_error_too_many_placeholders_for_argument_count();
    Parser p{s, len};
    while (p.pos < p.len) {
      char c = p.s[p.pos];
      if (c == '{') {
        if (p.at(p.pos + 1) == '{') {
          escape(p);
        } else {
          placeholder(p);
        }
      } else if (c == '}') {
        if (p.at(p.pos + 1) != '}')
          format_error_unmatched_close_brace_use_double_brace_for_literal();
        escape(p);
      } else {
        if (p.sealed) split(p);
        if (!p.has_text) {
          p.start = p.pos;
          p.has_text = true;
        }
        p.end = ++p.pos;
      }
    }
    if constexpr (M == Mode::Line) {
      if (p.has_text) split(p);
      push_piece(p, NEWLINE_PIECE, 1);
    } else if (p.has_text) {
      push_current_piece(p);
    }

    // Every argument used, every trait available, every count an integer.
    bool used[N + 1] = {};
    for (usize i = 0; i < p.nraw; ++i) {
      const Raw& r = p.raw[i];
      if (r.trait == T_NOOP) continue;
      check_arg(r.arg, used);
      if (!implements(r.arg, r.trait))
        format_error_argument_lacks_the_trait_its_placeholder_names();
      if (r.width_tag == core::fmt::Count::Param) {
        check_arg(r.width_arg, used);
        if (!IS_COUNT_TYPE[r.width_arg]) format_error_count_argument_is_not_an_integer();
      }
      if (r.precision_tag == core::fmt::Count::Param) {
        check_arg(r.precision_arg, used);
        if (!IS_COUNT_TYPE[r.precision_arg]) format_error_count_argument_is_not_an_integer();
      }
    }
    for (usize a = 0; a < N; ++a)
      if (!used[a]) format_error_argument_never_used();

    // Without records when every placeholder has default options and takes the arguments in
    // order, one each.
    bool simple = p.nraw == N;
    for (usize i = 0; simple && i < p.nraw; ++i) {
      const Raw& r = p.raw[i];
      simple = r.trait != T_NOOP && r.arg == i && r.flags == core::fmt::flags::DEFAULT &&
               r.width_tag == core::fmt::Count::Implied &&
               r.precision_tag == core::fmt::Count::Implied;
    }
    struct Record {
      u32 flags;
      u16 width, precision;
      u8 position, tags;
    };
    Record records[PARSE_CAP] = {};
    if (simple) {
      for (usize i = 0; i < p.nraw; ++i) p.entries[i] = Entry{static_cast<u8>(i), p.raw[i].trait};
      p.nentries = p.nraw;
    } else {
      for (usize i = 0; i < p.nraw; ++i) {
        const Raw& r = p.raw[i];
        Record& c = records[i];
        c.flags = r.flags;
        c.position = r.trait == T_NOOP ? entry_for(p, 0xFF, T_NOOP) : entry_for(p, r.arg, r.trait);
        c.width = r.width_tag == core::fmt::Count::Param ? entry_for(p, r.width_arg, T_COUNT_ARG)
                                                         : r.width;
        c.precision = r.precision_tag == core::fmt::Count::Param
                          ? entry_for(p, r.precision_arg, T_COUNT_ARG)
                          : r.precision;
        c.tags = static_cast<u8>(r.width_tag | (r.precision_tag << 4));
      }
    }

    // Serialize into `code`.
    usize at = 0;
    for (usize i = 0; i < p.npieces; ++i) {
      put_u16(at, p.piece_start[i]);
      put_u16(at, p.piece_len[i]);
    }
    for (usize i = 0; i < p.nentries; ++i) {
      put_u8(at, p.entries[i].arg);
      put_u8(at, p.entries[i].trait);
    }
    if (!simple) {
      for (usize i = 0; i < p.nraw; ++i) {
        put_u16(at, records[i].flags & 0xFFFF);
        put_u16(at, records[i].flags >> 16);
        put_u16(at, records[i].width);
        put_u16(at, records[i].precision);
        put_u8(at, records[i].position);
        put_u8(at, records[i].tags);
      }
    }
    npieces = static_cast<u8>(p.npieces);
    nentries = static_cast<u8>(p.nentries);
    nplaceholders = simple ? 0 : static_cast<u8>(p.nraw);
    formatted = !simple;
    if (p.npieces > 255 || p.nentries > 255 || p.nraw > 255)
      format_error_too_many_placeholders_for_argument_count();
  }
};

template <class... Args>
using FormatString = BasicFormatString<Mode::Text, ::std::type_identity_t<Args>...>;
template <class... Args>
using FormatStringLn = BasicFormatString<Mode::Line, ::std::type_identity_t<Args>...>;
template <class... Args>
using PanicFormatString = BasicFormatString<Mode::Panic, ::std::type_identity_t<Args>...>;

// The run-time half: the pieces, the argument entries and, when needed, the placeholder
// records in the engine's layout, with the Arguments value that refers to them. Not copyable:
// the Arguments points into it.
template <Mode M, class... Args>
class Bound {
  using FS = BasicFormatString<M, Args...>;
  using Argument = core::fmt::Argument;
  using Placeholder = core::fmt::Placeholder;

 public:
  VELA_FMT_INLINE Bound(const FS& fs, const Args&... args) : arguments_(build(fs, args...)) {}
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

  const core::fmt::Arguments& arguments() const { return arguments_; }

 private:
  VELA_FMT_INLINE core::fmt::Arguments build(const FS& fs, const Args&... args) {
    const void* ptrs[FS::N + 1] = {static_cast<const void*>(&args)..., nullptr};
    static constexpr const FormatFn* FNS[FS::N + 1] = {TRAIT_FNS<Args>..., nullptr};

    auto* pieces = reinterpret_cast<Str*>(pieces_);
    for (usize i = 0; i < fs.npieces; ++i) {
      u16 start = fs.u16_at(4 * i), len = fs.u16_at(4 * i + 2);
      ::new (&pieces[i]) Str(start == 0xFFFF ? "\n" : fs.literal + start, len);
    }
    auto* argv = reinterpret_cast<Argument*>(argv_);
    const usize eoff = fs.entry_offset();
    for (usize e = 0; e < fs.nentries; ++e) {
      u8 arg = fs.code[eoff + 2 * e], trait = fs.code[eoff + 2 * e + 1];
      if (trait == T_COUNT_ARG) {
        const usize counts[FS::N + 1] = {to_count(args)..., 0};
        ::new (&argv[e]) Argument(Argument::from_usize(counts[arg]));
      } else if (trait == T_NOOP) {
        ::new (&argv[e]) Argument(&NOOP_VALUE, &noop_fmt);
      } else {
        ::new (&argv[e]) Argument(ptrs[arg], FNS[arg][trait]);
      }
    }
    Slice<Str> piece_slice(pieces, fs.npieces);
    Slice<Argument> args_slice(argv, fs.nentries);
    if (!fs.formatted) return core::fmt::Arguments::new_v1(piece_slice, args_slice);

    auto* ph = reinterpret_cast<Placeholder*>(ph_);
    const usize poff = fs.placeholder_offset();
    for (usize i = 0; i < fs.nplaceholders; ++i) {
      usize at = poff + 10 * i;
      u8 tags = fs.code[at + 9];
      ::new (&ph[i]) Placeholder{
          core::fmt::Count{static_cast<u16>(tags >> 4), fs.u16_at(at + 6)},
          core::fmt::Count{static_cast<u16>(tags & 0xF), fs.u16_at(at + 4)},
          fs.code[at + 8],
          fs.u32_at(at),
      };
    }
    return core::fmt::Arguments::new_v1_formatted(piece_slice, args_slice,
                                                  Slice<Placeholder>(ph, fs.nplaceholders));
  }

  alignas(Str) unsigned char pieces_[sizeof(Str) * FS::PIECE_CAP];
  alignas(Argument) unsigned char argv_[sizeof(Argument) * FS::ENTRY_CAP];
  alignas(Placeholder) unsigned char ph_[sizeof(Placeholder) * FS::PLACEHOLDER_CAP];
  core::fmt::Arguments arguments_;
};

// What format_args returns: the bound arguments, valid for the rest of the full expression in
// which the arguments were given.
template <class... Args>
class FormatArgs {
  using FS = BasicFormatString<Mode::Text, Args...>;

 public:
  VELA_FMT_INLINE FormatArgs(const FS& fs, const Args&... args) : bound_(fs, args...) {}
  FormatArgs(const FormatArgs&) = delete;
  FormatArgs& operator=(const FormatArgs&) = delete;

  operator const core::fmt::Arguments&() const { return bound_.arguments(); }
  const core::fmt::Arguments& arguments() const { return bound_.arguments(); }

 private:
  Bound<Mode::Text, Args...> bound_;
};

}  // namespace vela::fmt_frontend

namespace vela {

using fmt_frontend::FormatString;
using fmt_frontend::FormatStringLn;
using fmt_frontend::PanicFormatString;

// The Arguments of a format string, valid until the end of the full expression:
//   core::panicking::panic_fmt(vela::format_args("bad value {}", v));
template <class... Args>
fmt_frontend::FormatArgs<Args...> format_args(FormatString<Args...> fs, const Args&... args) {
  return fmt_frontend::FormatArgs<Args...>(fs, args...);
}

// Formatted output to any sink, or to a formatter's sink (inside a formatting function).
template <class... Args>
VELA_FMT_INLINE core::fmt::Result write(core::fmt::Write& sink, FormatString<Args...> fs,
                                        const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
  return sink.write_fmt(b.arguments());
}
template <class... Args>
VELA_FMT_INLINE core::fmt::Result write(core::fmt::Formatter& f, FormatString<Args...> fs,
                                        const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
  return f.write_fmt(b.arguments());
}

// The same followed by a newline.
template <class... Args>
VELA_FMT_INLINE core::fmt::Result writeln(core::fmt::Write& sink, FormatStringLn<Args...> fs,
                                          const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Line, Args...> b(fs, args...);
  return sink.write_fmt(b.arguments());
}
template <class... Args>
VELA_FMT_INLINE core::fmt::Result writeln(core::fmt::Formatter& f, FormatStringLn<Args...> fs,
                                          const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Line, Args...> b(fs, args...);
  return f.write_fmt(b.arguments());
}

// An unwinding panic with a formatted message, reported at the caller's location.
template <class... Args>
[[noreturn]] void panic(PanicFormatString<Args...> fs, const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Panic, Args...> b(fs, args...);
  core::panicking::panic_fmt(b.arguments(), fs.location());
}

// Equality and inequality assertions; on failure both operands are shown in Debug form.
template <class T, class U>
VELA_FMT_INLINE void assert_eq(
    const T& left, const U& right,
    const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
  if (!(left == right))
    core::panicking::assert_failed(core::panicking::AssertKind::Eq, left, right, nullptr, loc);
}
template <class T, class U>
VELA_FMT_INLINE void assert_ne(
    const T& left, const U& right,
    const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
  if (left == right)
    core::panicking::assert_failed(core::panicking::AssertKind::Ne, left, right, nullptr, loc);
}
template <class T, class U, class... Args>
VELA_FMT_INLINE void assert_eq(const T& left, const U& right, PanicFormatString<Args...> fs,
                               const Args&... args) {
  if (!(left == right)) {
    fmt_frontend::Bound<fmt_frontend::Mode::Panic, Args...> b(fs, args...);
    core::panicking::assert_failed(core::panicking::AssertKind::Eq, left, right, &b.arguments(),
                                   fs.location());
  }
}
template <class T, class U, class... Args>
VELA_FMT_INLINE void assert_ne(const T& left, const U& right, PanicFormatString<Args...> fs,
                               const Args&... args) {
  if (left == right) {
    fmt_frontend::Bound<fmt_frontend::Mode::Panic, Args...> b(fs, args...);
    core::panicking::assert_failed(core::panicking::AssertKind::Ne, left, right, &b.arguments(),
                                   fs.location());
  }
}

}  // namespace vela
