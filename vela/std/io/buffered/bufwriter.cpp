/*
 * Supplies the two printed forms of WriterPanicked. The display form is a fixed sentence, while
 * the debug form shows how full the recovered buffer is: its length and capacity go into a small
 * local struct, and that struct's own Debug specialization writes them.
 */
#include "vela/std/io/buffered/bufwriter.h"

#include "vela/core/fmt/front_end.h"

namespace vela::std::io::buffered::bufwriter {
namespace {

// The buffer field of WriterPanicked's Debug form: "length/capacity".
struct LengthOfCapacity {
  usize len;
  usize capacity;
};

}  // namespace
}  // namespace vela::std::io::buffered::bufwriter

namespace vela::core::fmt {
// Placed ahead of fmt_debug because a specialization must be declared before the first use that
// would instantiate it.
template <>
struct Debug<::vela::std::io::buffered::bufwriter::LengthOfCapacity> {
  static Result fmt(const ::vela::std::io::buffered::bufwriter::LengthOfCapacity& v, Formatter& f) {
    return ::vela::write(f, "{}/{}", v.len, v.capacity);
  }
};
}  // namespace vela::core::fmt

namespace vela::std::io::buffered::bufwriter {

core::fmt::Result WriterPanicked::fmt_display(core::fmt::Formatter& f) const {
  return f.write_str("BufWriter inner writer panicked, what data remains unwritten is not known");
}

core::fmt::Result WriterPanicked::fmt_debug(core::fmt::Formatter& f) const {
  LengthOfCapacity shown{buf_.len(), buf_.capacity()};
  return f.debug_struct("WriterPanicked").field("buffer", shown).finish();
}

}  // namespace vela::std::io::buffered::bufwriter
