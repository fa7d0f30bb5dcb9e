// A tour of the library, started the way compiled programs start: C `main` hands the entry
// function to the runtime entry, which sets up the process, catches panics and cleans up.
#include <unistd.h>

#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/fmt_float.h"
#include "vela/format.h"
#include "vela/prelude.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sys/args/unix.h"

namespace {

using namespace vela;

// Standard output as a formatting sink: plain writes to descriptor 1.
class Stdout final : public core::fmt::Write {
 public:
  core::fmt::Result write_str(Str s) override {
    const char* p = s.data();
    usize left = s.len();
    while (left != 0) {
      ssize_t n = ::write(1, p, left);
      if (n <= 0) return core::fmt::err();
      p += n;
      left -= static_cast<usize>(n);
    }
    return core::fmt::ok();
  }
};

int demo_main() {
  Stdout out;
  (void)vela::writeln(out, "Vela runtime demo");

  // Arguments, as the runtime entry recorded them.
  isize argc = vela::std::sys::args::unix::imp::ARGC.load();
  (void)vela::writeln(out, "arguments: {}", argc);

  // Formatting: alignment, fill, signs, radixes, precision, Debug.
  (void)vela::writeln(out, "[{:>8}] [{:<8}] [{:^8}] [{:*^9}]", 42, "left", "mid", 7);
  (void)vela::writeln(out, "{:+} {:#x} {:#o} {:#b} {:08.3} {:e}", 5, 255, 8, 5, -3.14159, 1234.5);
  (void)vela::writeln(out, "{:?} {:?} {:?}", Str("tab\there"), U'é', 0.1 + 0.2);

  // Growable text and vectors, growing by doubling from 8 bytes.
  String s = vela::format("{}-{}", "vela", 2026);
  s.push(U'✓');
  Vec<u64> squares;
  for (u64 i = 1; i <= 10; ++i) squares.push(i * i);
  u64 sum = 0;
  for (u64 x : squares) sum += x;
  (void)vela::writeln(out, "{} ({} bytes, capacity {}); sum of squares {}", s.as_str(), s.len(),
                      s.capacity(), sum);

  // Text: search, split, case mapping with the final-sigma rule, UTF-8 validation.
  Str text = "ΟΔΟΣ, wide road, wider roads";
  (void)vela::writeln(out, "find \"road\" -> {:?}; lowercase: {}", text.find("road"),
                      text.to_lowercase().as_str());
  usize words = 0;
  for (Str w : text.split(U' ')) words += w.is_empty() ? 0 : 1;
  (void)vela::writeln(out, "{} words; \"{}\" trimmed", words, Str("  x  ").trim_matches(U' '));
  u8 bad[] = {'o', 'k', 0xE2, 0x28};
  auto v = core::str::from_utf8(Slice<u8>(bad, sizeof bad));
  if (v.is_err()) (void)vela::writeln(out, "invalid text: {}", v.error());

  // Numbers from text.
  auto n = Str("12345").parse<u32>();
  auto overflow = Str("300").parse<u8>();
  auto f = Str("6.02214076e23").parse<double>();
  (void)vela::writeln(out, "parsed {} and {}; \"300\" as u8: {}", *n, *f, overflow.error());

  // A panic, caught: the hook reports it on standard error and the payload comes back.
  auto caught = vela::std::panic::catch_unwind([] {
    Vec<int> empty;
    return empty[3];  // index out of bounds
  });
  (void)vela::writeln(out, "caught a panic: {}", caught.is_err());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(demo_main, argc, argv);
}
