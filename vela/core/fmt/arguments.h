// core::fmt::Arguments: a pre-compiled format string with its arguments, and the engine that
// renders it (core::fmt::write).
//
// An Arguments value is three tables: the literal pieces, the argument entries and, when any
// placeholder has options or takes its argument out of order, the placeholder records. The
// front end (vela/format.h) builds them at compile time; the engine trusts their shape:
//  - with placeholders, `pieces` has as many entries as there are placeholders or one more;
//    without them, as many as there are arguments or one more;
//  - every position and every count index lies inside `args`, and every argument named as a
//    count is a count entry.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/write.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::fmt {

// Where a width or a precision comes from.
struct Count {
  enum Tag : u16 {
    Is = 0,       // a literal from the format string; `value` is the count
    Param = 1,    // the count entry at index `value` of the arguments
    Implied = 2,  // not given; resolves to 0
  };
  u16 tag = Implied;
  usize value = 0;

  static constexpr Count is(u16 n) { return Count{Is, n}; }
  static constexpr Count param(usize index) { return Count{Param, index}; }
  static constexpr Count implied() { return Count{Implied, 0}; }
};

// One placeholder of a format string with options or an explicit position.
struct Placeholder {
  Count precision;
  Count width;
  usize position = 0;  // index into the arguments of the value to format
  u32 flags = flags::DEFAULT;
};

using FormatFn = Result (*)(const void* value, Formatter& f);

// An argument entry: a value with the function that formats it, or a count (a width or a
// precision taken from an argument), which has a null value pointer and the count in the
// second word.
class Argument {
 public:
  constexpr Argument(const void* value, FormatFn fmt) : value_(value), fmt_(fmt) {}

  // A count entry for `n`; panics with "Formatting argument out of range" above 65535.
  static Argument from_usize(usize n);
  static constexpr Argument from_count(u16 n) { return Argument(n); }

  Result fmt(Formatter& f) const { return fmt_(value_, f); }
  constexpr bool is_count() const { return value_ == nullptr; }
  // The count of a count entry; the caller knows the entry is one.
  constexpr u16 count() const { return static_cast<u16>(count_); }

 private:
  explicit constexpr Argument(u16 n) : value_(nullptr), count_(n) {}

  const void* value_;
  union {
    FormatFn fmt_;
    usize count_;
  };
};
static_assert(sizeof(Argument) == 2 * sizeof(void*));

struct Arguments {
 public:
  // A format string without placeholders: one piece, or none when it is empty.
  static constexpr Arguments new_const(Slice<Str> pieces) {
    return Arguments(pieces, Slice<Argument>(), nullptr, 0);
  }
  // Placeholders with default options, arguments taken in order.
  static constexpr Arguments new_v1(Slice<Str> pieces, Slice<Argument> args) {
    return Arguments(pieces, args, nullptr, 0);
  }
  // Placeholders described by `placeholders`.
  static constexpr Arguments new_v1_formatted(Slice<Str> pieces, Slice<Argument> args,
                                              Slice<Placeholder> placeholders) {
    return Arguments(pieces, args, placeholders.data() ? placeholders.data() : EMPTY_PLACEHOLDERS,
                     placeholders.len());
  }

  constexpr Slice<Str> pieces() const { return pieces_; }
  constexpr Slice<Argument> args() const { return args_; }
  // The placeholder records, absent when every placeholder has the default options and the
  // arguments are taken in order.
  constexpr Option<Slice<Placeholder>> placeholders() const {
    if (!placeholders_) return None;
    return Option<Slice<Placeholder>>(Slice<Placeholder>(placeholders_, placeholders_len_));
  }

  // The whole text when it needs no formatting: the empty text for no pieces and no
  // arguments, the single piece for one piece and no arguments, otherwise nothing.
  [[nodiscard]] constexpr Option<Str> static_text() const {
    if (args_.is_empty()) {
      if (pieces_.is_empty()) return Option<Str>(Str());
      if (pieces_.len() == 1) return Option<Str>(pieces_[0]);
    }
    return None;
  }

  // An estimate of the rendered length, for pre-sizing an output buffer.
  usize capacity_hint() const;

 private:
  static constexpr Placeholder EMPTY_PLACEHOLDERS[1] = {};

  constexpr Arguments(Slice<Str> pieces, Slice<Argument> args, const Placeholder* placeholders,
                      usize placeholders_len)
      : pieces_(pieces),
        args_(args),
        placeholders_(placeholders),
        placeholders_len_(placeholders_len) {}

  Slice<Str> pieces_;
  Slice<Argument> args_;
  const Placeholder* placeholders_;  // null when absent
  usize placeholders_len_;
};

// Renders `args` into `out`; the first error of the sink or of a formatting function ends the
// walk and is returned.
Result write(Write& out, const Arguments& args);

template <>
struct Display<Arguments> {
  static Result fmt(const Arguments& a, Formatter& f);
};
template <>
struct Debug<Arguments> {
  static Result fmt(const Arguments& a, Formatter& f);
};

}  // namespace vela::core::fmt
