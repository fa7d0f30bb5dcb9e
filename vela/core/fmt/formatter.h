// core::fmt::Formatter: a sink together with the options of the placeholder being rendered.
//
// Every formatting function receives one and produces its text through the padding operations
// here, so that width, fill, alignment, precision and the sign flags mean the same for every
// type.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/options.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/fmt/write.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::num::fmt {
struct Formatted;
}

namespace vela::core::fmt {

struct Arguments;
class Formatter;

namespace builders {
class DebugStruct;
class DebugTuple;
class DebugList;
class DebugSet;
class DebugMap;
}  // namespace builders

// A borrowed value together with its Debug function, for the builders that take values of
// any type.
class DynDebug {
 public:
  template <class T>
  requires Implements<Debug, T> DynDebug(const T& value)
      : value_(&value), fmt_([](const void* p, Formatter& f) {
          return Debug<T>::fmt(*static_cast<const T*>(p), f);
        }) {}

  Result fmt(Formatter& f) const { return fmt_(value_, f); }

 private:
  const void* value_;
  Result (*fmt_)(const void*, Formatter&);
};

// The fill still to be written after the content, as computed by `write_padding`.
struct PostPadding {
  char32_t fill;
  u16 padding;

  Result write(Formatter& f) const;
};

class Formatter {
 public:
  // A formatter over `out` with the default options.
  explicit Formatter(Write& out) : out_(&out) {}
  Formatter(Write& out, FormattingOptions options) : options_(options), out_(&out) {}

  // The sink this formatter writes to.
  Write& sink() const { return *out_; }
  FormattingOptions options() const { return options_; }
  void set_options(FormattingOptions o) { options_ = o; }

  // Straight to the sink, no padding.
  Result write_str(Str s) { return out_->write_str(s); }
  Result write_char(char32_t c) { return out_->write_char(c); }
  // Renders `args` into the sink with a fresh formatter; this formatter's options do not apply.
  Result write_fmt(const Arguments& args);

  char32_t fill() const { return static_cast<char32_t>(options_.flags & flags::FILL_MASK); }
  [[nodiscard]] Option<Alignment> align() const {
    u32 a = (options_.flags & flags::ALIGN_MASK) >> flags::ALIGN_SHIFT;
    if (a == 3) return None;
    return Option<Alignment>(static_cast<Alignment>(a));
  }
  [[nodiscard]] Option<usize> width() const {
    if (!(options_.flags & flags::WIDTH)) return None;
    return Option<usize>(options_.width);
  }
  [[nodiscard]] Option<usize> precision() const {
    if (!(options_.flags & flags::PRECISION)) return None;
    return Option<usize>(options_.precision);
  }
  bool flag_plus() const { return options_.flags & flags::SIGN_PLUS; }
  bool flag_minus() const { return options_.flags & flags::SIGN_MINUS; }
  bool flag_alternate() const { return options_.flags & flags::ALTERNATE; }
  bool flag_zero_pad() const { return options_.flags & flags::SIGN_AWARE_ZERO_PAD; }
  bool flag_debug_lower_hex() const { return options_.flags & flags::DEBUG_LOWER_HEX; }
  bool flag_debug_upper_hex() const { return options_.flags & flags::DEBUG_UPPER_HEX; }

  // Writes `s` honouring width (default alignment Left) and precision (a maximum number of
  // characters).
  Result pad(Str s);
  // Writes a rendered integer: `digits` (ASCII, no sign) with the sign the value and the '+'
  // flag call for, `prefix` when the '#' flag is set, and the width filled by padding (default
  // alignment Right) or, with the '0' flag, by zeros between prefix and digits.
  Result pad_integral(bool is_nonnegative, Str prefix, Str digits);
  // Writes a number rendered as parts, padded to the width (default alignment Right); with the
  // '0' flag the sign goes first and the padding is zeros.
  Result pad_number_parts(const num::fmt::Formatted& formatted);
  // Writes a number rendered as parts, without padding.
  Result write_number_parts(const num::fmt::Formatted& formatted);
  // Writes the part of `n` fill characters that goes before the content under the current
  // alignment (or `default_align` when none is given) and returns the rest, for the caller to
  // write after the content.
  core::result::Result<PostPadding, Error> write_padding(u16 n, Alignment default_align);

  // Debug builders and their one-call forms.
  builders::DebugStruct debug_struct(Str name);
  builders::DebugTuple debug_tuple(Str name);
  builders::DebugList debug_list();
  builders::DebugSet debug_set();
  builders::DebugMap debug_map();
  Result debug_struct_field1_finish(Str name, Str n1, DynDebug v1);
  Result debug_struct_field2_finish(Str name, Str n1, DynDebug v1, Str n2, DynDebug v2);
  Result debug_struct_field3_finish(Str name, Str n1, DynDebug v1, Str n2, DynDebug v2, Str n3,
                                    DynDebug v3);
  Result debug_struct_field4_finish(Str name, Str n1, DynDebug v1, Str n2, DynDebug v2, Str n3,
                                    DynDebug v3, Str n4, DynDebug v4);
  Result debug_struct_field5_finish(Str name, Str n1, DynDebug v1, Str n2, DynDebug v2, Str n3,
                                    DynDebug v3, Str n4, DynDebug v4, Str n5, DynDebug v5);
  Result debug_struct_fields_finish(Str name, Slice<Str> names, Slice<DynDebug> values);
  Result debug_tuple_field1_finish(Str name, DynDebug v1);
  Result debug_tuple_field2_finish(Str name, DynDebug v1, DynDebug v2);
  Result debug_tuple_field3_finish(Str name, DynDebug v1, DynDebug v2, DynDebug v3);
  Result debug_tuple_field4_finish(Str name, DynDebug v1, DynDebug v2, DynDebug v3, DynDebug v4);
  Result debug_tuple_field5_finish(Str name, DynDebug v1, DynDebug v2, DynDebug v3, DynDebug v4,
                                   DynDebug v5);
  Result debug_tuple_fields_finish(Str name, Slice<DynDebug> values);

 private:
  Result write_padded_text(Str s, usize chars);

  FormattingOptions options_;
  Write* out_;
};

}  // namespace vela::core::fmt

// The formatting traits of the primitive types come with the formatter, so that every user of
// it can format integers, text, booleans and characters.
#include "vela/core/fmt/impls.h"
#include "vela/core/num/fmt_int.h"
// The Debug builders the formatter hands out.
#include "vela/core/fmt/builders.h"
// Debug of the vocabulary types Option, Result and Tuple.
#include "vela/core/option/option_fmt.h"
#include "vela/core/tuple/tuple_fmt.h"
