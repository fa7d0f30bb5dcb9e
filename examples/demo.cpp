// A tour of the library, started the way compiled programs start: C `main` hands the entry
// function to the runtime entry.
#include <unistd.h>

#include "vela/prelude.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sys/args/unix.h"

namespace {

void say(vela::Str s) { (void)!::write(1, s.data(), s.len()); }

int demo_main() {
  using namespace vela;
  say("Vela runtime demo\n");

  // Growable vectors and strings, growing by doubling from a first capacity of 8 bytes.
  String s;
  for (char32_t c : {U'h', U'é', U'l', U'l', U'o', U' ', U'🌍'}) s.push(c);
  say("text: ");
  say(s.as_str());
  say("\n");

  Vec<u64> squares;
  for (u64 i = 1; i <= 5; ++i) squares.push(i * i);
  u64 sum = 0;
  for (u64 x : squares) sum += x;
  say(sum == 55 ? "sum of the first five squares is 55\n" : "arithmetic is broken\n");

  // The arguments the runtime entry stored.
  auto argc = vela::std::sys::args::unix::imp::ARGC.load();
  say(argc >= 1 ? "arguments recorded\n" : "no arguments\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return vela::std::rt::lang_start(demo_main, argc, argv); }
