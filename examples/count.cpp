// count: lines, words and bytes of standard input, a small line-oriented tool.
//
//   printf 'one two\nthree\n' | build/examples/vela_count
//          2       3      14
//   build/examples/vela_count --longest < file     also the longest line and its number
//
// Standard input is read a line at a time through its 8192-byte buffer (read_until, so bytes
// that are not UTF-8 are counted too); the result is printed through standard output's line
// buffer. A read error ends the program with the error on standard error and status 1.
#include "vela/print.h"
#include "vela/std/env/args.h"
#include "vela/std/io/stdio.h"
#include "vela/std/rt/rt.h"

namespace {

using namespace vela;

bool is_space(u8 b) {
  return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f';
}

bool wants_longest() {
  vela::std::env::ArgsOs args = vela::std::env::args_os();
  (void)args.next();  // the program's name
  for (;;) {
    Option<vela::std::ffi::OsString> a = args.next();
    if (a.is_none()) return false;
    if (a->as_os_str() == vela::std::ffi::OsStr("--longest")) return true;
  }
}

int count_main() {
  auto input = vela::std::io::stdin().lock();
  u64 lines = 0, words = 0, bytes = 0, longest = 0, longest_at = 0;
  Vec<u8> line;
  for (;;) {
    line.clear();
    auto n = input.read_until('\n', line);
    if (n.is_err()) {
      vela::eprintln("count: reading standard input: {}", n.error());
      return 1;
    }
    if (*n == 0) break;
    bytes += *n;
    if (line.last() == '\n') ++lines;
    bool in_word = false;
    for (u8 b : line) {
      if (is_space(b)) {
        in_word = false;
      } else if (!in_word) {
        in_word = true;
        ++words;
      }
    }
    u64 len = line.last() == '\n' ? *n - 1 : *n;
    if (len > longest) {
      longest = len;
      longest_at = lines + (line.last() == '\n' ? 0 : 1);
    }
  }
  vela::println("{:>8}{:>8}{:>8}", lines, words, bytes);
  if (wants_longest()) vela::println("longest line: {} bytes (line {})", longest, longest_at);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(&count_main, argc, argv);
}
