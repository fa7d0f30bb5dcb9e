/*
 * Renders a prepared format string by writing its literal pieces and formatted arguments in turn
 * to a sink. `write` keeps one Formatter for the whole walk and, when there are placeholder
 * records, sets its options before each argument, with `resolve` turning the width and precision
 * sources into numbers. Formatting an Arguments value runs the same walk on the formatter's own
 * sink.
 */
#include "vela/core/fmt/arguments.h"

#include "vela/core/panicking/panic.h"

namespace vela::core::fmt {

Argument Argument::from_usize(usize n) {
  if (n > 0xFFFF) core::panicking::panic("Formatting argument out of range");
  return from_count(static_cast<u16>(n));
}

usize Arguments::capacity_hint() const {
  usize len = 0;
  for (Str p : pieces_) len += p.len();
  if (args_.is_empty()) return len;
  // A text that starts with an argument and has little literal text gives no useful estimate.
  if (!pieces_.is_empty() && pieces_[0].is_empty() && len < 16) return 0;
  usize doubled;
  if (__builtin_mul_overflow(len, 2, &doubled)) return 0;
  return doubled;
}

namespace {

u16 resolve(const Count& c, const Argument* args) {
  switch (c.tag) {
    case Count::Is:
      return static_cast<u16>(c.value);
    case Count::Param:
      // Reads the count word of the entry's union, so the entry must be a count; neither that nor
      // the index is checked.
      return args[c.value].count();
    default:
      return 0;
  }
}

}  // namespace

Result write(Write& out, const Arguments& a) {
  Formatter f(out);
  const Str* pieces = a.pieces().data();
  usize npieces = a.pieces().len();
  const Argument* args = a.args().data();
  usize i = 0;
  auto placeholders = a.placeholders();
  if (placeholders.is_none()) {
    usize nargs = a.args().len();
    for (; i < nargs; ++i) {
      if (!pieces[i].is_empty()) VELA_FMT_TRY(out.write_str(pieces[i]));
      VELA_FMT_TRY(args[i].fmt(f));
    }
  } else {
    for (const Placeholder& p : *placeholders) {
      if (!pieces[i].is_empty()) VELA_FMT_TRY(out.write_str(pieces[i]));
      FormattingOptions o;
      o.flags = p.flags;
      o.width = resolve(p.width, args);
      o.precision = resolve(p.precision, args);
      // The options are replaced as a whole, so none carry over from the previous placeholder.
      f.set_options(o);
      VELA_FMT_TRY(args[p.position].fmt(f));
      ++i;
    }
  }
  // "a{}b" has two pieces and one argument: the loop leaves i at 1, and "b" is still to be
  // written.
  if (i < npieces) VELA_FMT_TRY(out.write_str(pieces[i]));
  return ok();
}

Result Display<Arguments>::fmt(const Arguments& a, Formatter& f) {
  // Only the sink is passed on, so the options of `f` do not affect the nested text.
  return write(f.sink(), a);
}
Result Debug<Arguments>::fmt(const Arguments& a, Formatter& f) {
  return write(f.sink(), a);
}

}  // namespace vela::core::fmt
