// The clock readings, overflow panics and text forms of Instant and SystemTime.

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/time/instant.h"
#include "vela/std/time/system_time.h"

namespace vela::std::time {

namespace detail {
void overflow_adding_to_instant(const Location& loc) {
  core::panicking::panic("overflow when adding duration to instant", loc);
}
void overflow_subtracting_from_instant(const Location& loc) {
  core::panicking::panic("overflow when subtracting duration from instant", loc);
}
}  // namespace detail

}  // namespace vela::std::time

namespace vela::core::fmt {

namespace {
// Holds the field layout for both Debug forms, so they differ only in the type name. The fields
// are printed as stored: 100 ms before the epoch shows tv_sec -1 and tv_nsec 900000000.
Result timespec_struct(Formatter& f, Str name, const std::sys::pal::unix::time::Timespec& t) {
  const i64 secs = t.tv_sec();
  const u32 nsec = t.tv_nsec();
  return f.debug_struct_field2_finish(name, "tv_sec", secs, "tv_nsec", nsec);
}
}  // namespace

Result Debug<std::time::Instant>::fmt(const std::time::Instant& i, Formatter& f) {
  return timespec_struct(f, "Instant", i.as_timespec());
}

Result Debug<std::time::SystemTime>::fmt(const std::time::SystemTime& t, Formatter& f) {
  return timespec_struct(f, "SystemTime", t.as_timespec());
}

Result Display<std::time::SystemTimeError>::fmt(const std::time::SystemTimeError&, Formatter& f) {
  // The text goes out as it is, so a width such as {:>50} adds no padding. The distance appears
  // only in the Debug form.
  return f.write_str("second time provided was later than self");
}

Result Debug<std::time::SystemTimeError>::fmt(const std::time::SystemTimeError& e, Formatter& f) {
  const Duration d = e.duration();
  return f.debug_tuple_field1_finish("SystemTimeError", d);
}

}  // namespace vela::core::fmt
