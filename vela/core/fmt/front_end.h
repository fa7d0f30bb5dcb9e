// The C++ front end of the format engine: format strings checked and compiled at compile time.
//
//   vela::write(sink, "{} + {} = {:>4}", a, b, a + b);
//   vela::panic("index {} out of range", i);
//
// The format string is parsed by a consteval constructor into the tables of an Arguments value
// (literal pieces, argument entries, placeholder records); a malformed string, an argument
// index out of range, an unused argument, or an argument whose type lacks the trait its
// placeholder names is a compile error, and so is a format string longer than 65535 bytes or,
// beyond 512 bytes, one with more than 255 placeholders and escaped braces together.
// Nothing is parsed at run time: a call only fills in the argument entries (the value
// pointers) and hands the tables to the engine.
//
// The entry points (format, write, writeln, panic, format_args, the assertions, the printing
// of vela/print.h) are function objects: the compiled form is sized by the length of the
// literal, so each entry point is one overload per size class of literal (ForEachSizeClass).
// A function that takes a format string and passes it on is written the same way:
//
//   template <vela::usize C> struct LogEntry {
//     template <class... A> void operator()(vela::FormatString<C, A...> fs, const A&... a) const {
//       (void)vela::write(log_sink, fs, a...);
//     }
//   };
//   inline constexpr vela::ForEachSizeClass<LogEntry> log{};
//
// vela::write and vela::writeln reach their sink through write_arguments(sink, arguments),
// found by argument-dependent lookup: this header has it for fmt::Write sinks and formatters,
// and the headers of other sinks (String, io::Write) beside them.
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
void format_error_format_string_longer_than_65535_bytes();
void format_error_more_than_255_placeholders_and_escaped_braces();

// An argument entry as the format string names it: which argument, formatted with which trait.
struct Entry {
  u8 arg = 0;
  u8 trait = T_DISPLAY;
};

// What a format string is used for: plain text, a line (a newline is appended), or a panic
// message (the caller's location is recorded with it).
enum class Mode : u8 { Text, Line, Panic };

// Size classes. The compiled form of a format string lives in the object the literal converts
// to, so the room it has is part of that object's type. Every placeholder, and every split of
// the text around an escaped brace, takes at least two bytes of the literal, so the literal's
// size bounds what it can need. Format strings therefore come in size classes by the size of
// the literal (with its terminating NUL): class c < 6 holds literals of at most 16 << c bytes
// with room for everything they can hold, and the last class holds the longer ones, up to
// 65535 bytes of text, with room for MAX_SLOTS placeholders and splits. A literal of at most
// 512 bytes therefore never runs out of room, and a long text with a few placeholders costs
// its call site no more than a short one with many.
inline constexpr usize SIZE_CLASSES = 7;
inline constexpr usize MAX_FORMAT_STRING_BYTES = 0xFFFF;
inline constexpr usize MAX_SLOTS = 255;
constexpr usize size_class_bytes(usize c) {
  return c + 1 < SIZE_CLASSES ? usize{16} << c : MAX_FORMAT_STRING_BYTES + 1;
}
constexpr usize size_class_of(usize literal_size) {
  usize c = 0;
  while (c + 1 < SIZE_CLASSES && size_class_bytes(c) < literal_size) ++c;
  return c;
}
static_assert((size_class_bytes(SIZE_CLASSES - 2) - 1) / 2 == MAX_SLOTS);

constexpr usize min_of(usize a, usize b) {
  return a < b ? a : b;
}
constexpr usize max_of(usize a, usize b) {
  return a < b ? b : a;
}

// The compiled form of a format string of size class C, built by the consteval constructor.
//
// A call site copies this object into its frame, so it is kept compact: the pieces are offsets
// into the literal, and pieces, argument entries and placeholder records share one byte buffer
// with room for whatever a literal of the class can need. Every placeholder, and every split
// around an escaped brace, takes at least two bytes of text, which bounds the records; the
// entries are distinct (argument, trait) pairs, so they are bounded by the argument count as
// well. The pieces and records in the engine's own layout are built from it at run time, at a
// cost of a few stores each.
//
// Layout of `code`: the pieces (4 bytes each: u16 start, u16 length; start 0xFFFF is the
// appended newline), then the entries (2 bytes each: argument, trait), then the placeholder
// records (11 bytes each: u32 flags, u16 width, u16 precision, u16 entry of the value, u8 count
// tags: width in bits 0-3, precision in bits 4-7; a count from an argument holds the index of
// its count entry).
template <Mode M, usize C, class... Args>
class BasicFormatString {
 public:
  static constexpr usize N = sizeof...(Args);
  static_assert(N < 255, "too many format arguments");
  // Placeholders and splits: one per two bytes of text, at most MAX_SLOTS, and the split before
  // a line's newline.
  static constexpr usize USER_SLOTS = min_of((size_class_bytes(C) - 1) / 2, MAX_SLOTS);
  static constexpr usize SLOT_CAP = USER_SLOTS + (M == Mode::Line ? 1 : 0);
  static constexpr usize PIECE_CAP = SLOT_CAP + 1;
  // Each argument with each trait, as a count, and the one entry every split shares; a record
  // names at most three entries.
  static constexpr usize ENTRY_CAP = min_of(N * (TRAIT_COUNT + 1) + 1, 3 * SLOT_CAP);
  static constexpr usize RECORD_BYTES = 11;
  // Rounded up to whole words: clang 14 emits wrong values for the fields after a byte array
  // that padding separates from them in a constant-initialized object.
  static constexpr usize CODE_CAP =
      (4 * PIECE_CAP + 2 * ENTRY_CAP + RECORD_BYTES * SLOT_CAP + 7) / 8 * 8;

  template <usize L>
  requires(size_class_of(L) == C) consteval BasicFormatString(const char (&s)[L],
                                                              Location loc = Location::caller())
      : literal(s), location_(loc) {
    parse(s, L - 1);
  }

  const char* literal;

 private:
  struct NoLocation {
    constexpr NoLocation(const Location&) {}
  };
  struct WithLocation {
    Location loc;
    constexpr WithLocation(const Location& l) : loc(l) {}
  };
  // Beside the other word-aligned field, so that no padding precedes the counts.
  [[no_unique_address]] ::std::conditional_t<M == Mode::Panic, WithLocation, NoLocation> location_;

 public:
  u8 code[CODE_CAP] = {};
  u16 npieces = 0;
  u16 nentries = 0;
  u16 nplaceholders = 0;  // 0 when the Arguments need no placeholder records
  bool formatted = false;

  constexpr usize entry_offset() const { return 4 * usize{npieces}; }
  constexpr usize placeholder_offset() const { return entry_offset() + 2 * usize{nentries}; }
  constexpr u16 u16_at(usize i) const { return static_cast<u16>(code[i] | (code[i + 1] << 8)); }
  constexpr u32 u32_at(usize i) const {
    return static_cast<u32>(u16_at(i)) | (static_cast<u32>(u16_at(i + 2)) << 16);
  }

  // Piece i, entry e and placeholder record i in the engine's layout.
  Str piece(usize i) const {
    u16 start = u16_at(4 * i), len = u16_at(4 * i + 2);
    return Str(start == NEWLINE_PIECE ? "\n" : literal + start, len);
  }
  constexpr Entry entry(usize e) const {
    const usize at = entry_offset() + 2 * e;
    return Entry{code[at], code[at + 1]};
  }
  constexpr core::fmt::Placeholder placeholder(usize i) const {
    const usize at = placeholder_offset() + RECORD_BYTES * i;
    const u8 tags = code[at + 10];
    return core::fmt::Placeholder{
        core::fmt::Count{static_cast<u16>(tags >> 4), u16_at(at + 6)},
        core::fmt::Count{static_cast<u16>(tags & 0xF), u16_at(at + 4)},
        u16_at(at + 8),
        u32_at(at),
    };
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
    u16 entry = 0;  // the value's entry, once entries are assigned
  };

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
    // Set once the text is consumed: the split before a line's newline has a slot of its own.
    bool at_end = false;
    // Pieces (start, length) and placeholders as parsed.
    usize piece_start[PIECE_CAP] = {};
    usize piece_len[PIECE_CAP] = {};
    usize npieces = 0;
    Raw raw[SLOT_CAP] = {};
    usize nraw = 0;
    Entry entries[ENTRY_CAP] = {};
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
    if (p.nraw == USER_SLOTS && !p.at_end)
      format_error_more_than_255_placeholders_and_escaped_braces();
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

  static constexpr u16 entry_for(Parser& p, usize arg, u8 trait) {
    for (usize i = 0; i < p.nentries; ++i)
      if (p.entries[i].arg == arg && p.entries[i].trait == trait) return static_cast<u16>(i);
    p.entries[p.nentries] = Entry{static_cast<u8>(arg), trait};
    return static_cast<u16>(p.nentries++);
  }

  static constexpr void check_arg(usize arg, bool* used) {
    if (arg >= N) format_error_argument_index_out_of_range();
    used[arg] = true;
  }

  constexpr void put_u16(usize& at, usize v) {
    code[at] = static_cast<u8>(v);
    code[at + 1] = static_cast<u8>(v >> 8);
    at += 2;
  }
  constexpr void put_u8(usize& at, usize v) { code[at++] = static_cast<u8>(v); }

  constexpr void parse(const char* s, usize len) {
    if (len > MAX_FORMAT_STRING_BYTES) format_error_format_string_longer_than_65535_bytes();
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
    p.at_end = true;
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
    if (simple) {
      for (usize i = 0; i < p.nraw; ++i) p.entries[i] = Entry{static_cast<u8>(i), p.raw[i].trait};
      p.nentries = p.nraw;
    } else {
      // Argument indices become entry indices: the value's, and those of counts taken from
      // arguments, which replace the literal counts they stand for.
      for (usize i = 0; i < p.nraw; ++i) {
        Raw& r = p.raw[i];
        r.entry = r.trait == T_NOOP ? entry_for(p, 0xFF, T_NOOP) : entry_for(p, r.arg, r.trait);
        if (r.width_tag == core::fmt::Count::Param)
          r.width = entry_for(p, r.width_arg, T_COUNT_ARG);
        if (r.precision_tag == core::fmt::Count::Param)
          r.precision = entry_for(p, r.precision_arg, T_COUNT_ARG);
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
        const Raw& r = p.raw[i];
        put_u16(at, r.flags & 0xFFFF);
        put_u16(at, r.flags >> 16);
        put_u16(at, r.width);
        put_u16(at, r.precision);
        put_u16(at, r.entry);
        put_u8(at, r.width_tag | (r.precision_tag << 4));
      }
    }
    npieces = static_cast<u16>(p.npieces);
    nentries = static_cast<u16>(p.nentries);
    nplaceholders = simple ? 0 : static_cast<u16>(p.nraw);
    formatted = !simple;
  }
};

template <usize C, class... Args>
using FormatString = BasicFormatString<Mode::Text, C, ::std::type_identity_t<Args>...>;
template <usize C, class... Args>
using FormatStringLn = BasicFormatString<Mode::Line, C, ::std::type_identity_t<Args>...>;
template <usize C, class... Args>
using PanicFormatString = BasicFormatString<Mode::Panic, C, ::std::type_identity_t<Args>...>;

// A string with more placeholder records than a call site builds at once is rendered in
// chunks by one argument entry whose formatting function walks the rest of the compiled code.
template <class FS>
struct Chunked {
  const FS* fs;
  Slice<core::fmt::Argument> args;
};

template <class FS, usize CHUNK>
core::fmt::Result render_chunked(const void* state, core::fmt::Formatter& f) {
  using core::fmt::Placeholder;
  const Chunked<FS>& c = *static_cast<const Chunked<FS>*>(state);
  const FS& fs = *c.fs;
  alignas(Str) unsigned char pieces_[sizeof(Str) * (CHUNK + 1)];
  alignas(Placeholder) unsigned char ph_[sizeof(Placeholder) * CHUNK];
  auto* pieces = reinterpret_cast<Str*>(pieces_);
  auto* ph = reinterpret_cast<Placeholder*>(ph_);
  for (usize first = 0; first < fs.nplaceholders; first += CHUNK) {
    const usize n = min_of(CHUNK, fs.nplaceholders - first);
    // Only the last chunk carries the trailing piece.
    const usize end = first + n == fs.nplaceholders ? fs.npieces : first + n;
    for (usize i = first; i < end; ++i) ::new (&pieces[i - first]) Str(fs.piece(i));
    for (usize i = 0; i < n; ++i) ::new (&ph[i]) Placeholder(fs.placeholder(first + i));
    VELA_FMT_TRY(f.write_fmt(core::fmt::Arguments::new_v1_formatted(
        Slice<Str>(pieces, end - first), c.args, Slice<Placeholder>(ph, n))));
  }
  return core::fmt::ok();
}

// The run-time half: the pieces, the argument entries and, when needed, the placeholder
// records in the engine's layout, with the Arguments value that refers to them. Not copyable:
// the Arguments points into it.
template <Mode M, usize C, class... Args>
class Bound {
  using FS = BasicFormatString<M, C, Args...>;
  using Argument = core::fmt::Argument;
  using Placeholder = core::fmt::Placeholder;
  // Records built at once: enough for every placeholder of all but unusual strings, and for
  // every argument taken in order.
  static constexpr usize CHUNK = min_of(FS::SLOT_CAP, max_of(FS::N + 1, 16));

 public:
  VELA_FMT_INLINE Bound(const FS& fs, const Args&... args) : arguments_(build(fs, args...)) {}
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

  const core::fmt::Arguments& arguments() const { return arguments_; }

 private:
  VELA_FMT_INLINE core::fmt::Arguments build(const FS& fs, const Args&... args) {
    const void* ptrs[FS::N + 1] = {static_cast<const void*>(&args)..., nullptr};
    static constexpr const FormatFn* FNS[FS::N + 1] = {TRAIT_FNS<Args>..., nullptr};

    auto* argv = reinterpret_cast<Argument*>(argv_);
    for (usize e = 0; e < fs.nentries; ++e) {
      const Entry entry = fs.entry(e);
      if (entry.trait == T_COUNT_ARG) {
        const usize counts[FS::N + 1] = {to_count(args)..., 0};
        ::new (&argv[e]) Argument(Argument::from_usize(counts[entry.arg]));
      } else if (entry.trait == T_NOOP) {
        ::new (&argv[e]) Argument(&NOOP_VALUE, &noop_fmt);
      } else {
        ::new (&argv[e]) Argument(ptrs[entry.arg], FNS[entry.arg][entry.trait]);
      }
    }
    Slice<Argument> args_slice(argv, fs.nentries);
    auto* pieces = reinterpret_cast<Str*>(pieces_);
    if (fs.nplaceholders > CHUNK) {
      // The rest of the string is rendered from a copy of the compiled form kept here: the
      // caller's object may not outlive this one, and keeping its address would stop the
      // compiler from folding the common path at every call site.
      const FS* code = ::new (static_cast<void*>(fs_copy_)) FS(fs);
      chunked_ = Chunked<FS>{code, args_slice};
      ::new (&argv[fs.nentries]) Argument(&chunked_, &render_chunked<FS, CHUNK>);
      ::new (&pieces[0]) Str();
      return core::fmt::Arguments::new_v1(Slice<Str>(pieces, 1),
                                          Slice<Argument>(&argv[fs.nentries], 1));
    }

    for (usize i = 0; i < fs.npieces; ++i) ::new (&pieces[i]) Str(fs.piece(i));
    Slice<Str> piece_slice(pieces, fs.npieces);
    if (!fs.formatted) return core::fmt::Arguments::new_v1(piece_slice, args_slice);

    auto* ph = reinterpret_cast<Placeholder*>(ph_);
    for (usize i = 0; i < fs.nplaceholders; ++i) ::new (&ph[i]) Placeholder(fs.placeholder(i));
    return core::fmt::Arguments::new_v1_formatted(piece_slice, args_slice,
                                                  Slice<Placeholder>(ph, fs.nplaceholders));
  }

  alignas(Str) unsigned char pieces_[sizeof(Str) * (CHUNK + 1)];
  alignas(Argument) unsigned char argv_[sizeof(Argument) * (FS::ENTRY_CAP + 1)];
  alignas(Placeholder) unsigned char ph_[sizeof(Placeholder) * CHUNK];
  alignas(FS) unsigned char fs_copy_[sizeof(FS)];
  Chunked<FS> chunked_;
  core::fmt::Arguments arguments_;
};

// What format_args returns: the bound arguments, valid for the rest of the full expression in
// which the arguments were given.
template <usize C, class... Args>
class FormatArgs {
  using FS = BasicFormatString<Mode::Text, C, Args...>;

 public:
  VELA_FMT_INLINE FormatArgs(const FS& fs, const Args&... args) : bound_(fs, args...) {}
  FormatArgs(const FormatArgs&) = delete;
  FormatArgs& operator=(const FormatArgs&) = delete;

  operator const core::fmt::Arguments&() const { return bound_.arguments(); }
  const core::fmt::Arguments& arguments() const { return bound_.arguments(); }

 private:
  Bound<Mode::Text, C, Args...> bound_;
};

// One entry point for format strings of every size class: Entry<C> holds its call operators
// for class C, and exactly one class accepts a given literal. Functions that take a format
// string and pass it on are written the same way.
template <template <usize> class Entry>
struct ForEachSizeClass : Entry<0>, Entry<1>, Entry<2>, Entry<3>, Entry<4>, Entry<5>, Entry<6> {
  static_assert(SIZE_CLASSES == 7, "one base per size class");
  using Entry<0>::operator();
  using Entry<1>::operator();
  using Entry<2>::operator();
  using Entry<3>::operator();
  using Entry<4>::operator();
  using Entry<5>::operator();
  using Entry<6>::operator();
};

// Where the Arguments of vela::write and vela::writeln go, by the kind of sink. A sink type of
// another layer adds its own overload beside the type, where argument-dependent lookup finds it.
template <class T>
concept FormatSink = requires(T& sink, const core::fmt::Arguments& args) {
  write_arguments(sink, args);
};

template <usize C>
struct FormatArgsEntry {
  template <class... Args>
  VELA_FMT_INLINE FormatArgs<C, Args...> operator()(FormatString<C, Args...> fs,
                                                    const Args&... args) const {
    return FormatArgs<C, Args...>(fs, args...);
  }
};

// write (M = Text) and writeln (M = Line).
template <Mode M>
struct WriteTo {
  template <usize C>
  struct Entry {
    template <FormatSink S, class... Args>
    VELA_FMT_INLINE decltype(auto) operator()(
        S& sink, BasicFormatString<M, C, ::std::type_identity_t<Args>...> fs,
        const Args&... args) const {
      Bound<M, C, Args...> b(fs, args...);
      return write_arguments(sink, b.arguments());
    }
  };
};

template <usize C>
struct PanicEntry {
  template <class... Args>
  [[noreturn]] void operator()(PanicFormatString<C, Args...> fs, const Args&... args) const {
    Bound<Mode::Panic, C, Args...> b(fs, args...);
    core::panicking::panic_fmt(b.arguments(), fs.location());
  }
};

// Equality and inequality assertions; on failure both operands are shown in Debug form, after
// the formatted message when one is given.
template <core::panicking::AssertKind K>
struct AssertFails {
  template <class T, class U>
  static constexpr bool fails(const T& left, const U& right) {
    if constexpr (K == core::panicking::AssertKind::Eq) {
      return !(left == right);
    } else {
      return left == right;
    }
  }
};
template <core::panicking::AssertKind K>
struct AssertWithMessage {
  template <usize C>
  struct Entry {
    template <class T, class U, class... Args>
    VELA_FMT_INLINE void operator()(const T& left, const U& right, PanicFormatString<C, Args...> fs,
                                    const Args&... args) const {
      if (AssertFails<K>::fails(left, right)) {
        Bound<Mode::Panic, C, Args...> b(fs, args...);
        core::panicking::assert_failed(K, left, right, &b.arguments(), fs.location());
      }
    }
  };
};
template <core::panicking::AssertKind K>
struct AssertEntry : ForEachSizeClass<AssertWithMessage<K>::template Entry> {
  using ForEachSizeClass<AssertWithMessage<K>::template Entry>::operator();
  template <class T, class U>
  VELA_FMT_INLINE void operator()(const T& left, const U& right,
                                  const Location& loc = Location::caller()) const {
    if (AssertFails<K>::fails(left, right))
      core::panicking::assert_failed(K, left, right, nullptr, loc);
  }
};

}  // namespace vela::fmt_frontend

namespace vela::core::fmt {
inline Result write_arguments(Write& sink, const Arguments& args) {
  return sink.write_fmt(args);
}
// Inside a formatting function: the text goes to the formatter's sink.
inline Result write_arguments(Formatter& f, const Arguments& args) {
  return f.write_fmt(args);
}
}  // namespace vela::core::fmt

namespace vela {

using fmt_frontend::ForEachSizeClass;
using fmt_frontend::FormatString;
using fmt_frontend::FormatStringLn;
using fmt_frontend::PanicFormatString;

// The Arguments of a format string, valid until the end of the full expression:
//   core::panicking::panic_fmt(vela::format_args("bad value {}", v));
inline constexpr ForEachSizeClass<fmt_frontend::FormatArgsEntry> format_args{};

// Formatted output to any sink: a fmt::Write, a formatter's sink (inside a formatting function),
// and the sinks of the other layers (a String, an io::Write); writeln adds a newline.
inline constexpr ForEachSizeClass<fmt_frontend::WriteTo<fmt_frontend::Mode::Text>::Entry> write{};
inline constexpr ForEachSizeClass<fmt_frontend::WriteTo<fmt_frontend::Mode::Line>::Entry> writeln{};

// An unwinding panic with a formatted message, reported at the caller's location.
inline constexpr ForEachSizeClass<fmt_frontend::PanicEntry> panic{};

// assert_eq(left, right) and assert_eq(left, right, "message {}", x); assert_ne likewise.
inline constexpr fmt_frontend::AssertEntry<core::panicking::AssertKind::Eq> assert_eq{};
inline constexpr fmt_frontend::AssertEntry<core::panicking::AssertKind::Ne> assert_ne{};

}  // namespace vela
