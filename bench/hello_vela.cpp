// The start-up benchmark's program: hello world through the runtime entry and vela::println.
#include "vela/print.h"
#include "vela/std/rt/rt.h"

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(
      [] {
        vela::println("hello world");
        return 0;
      },
      argc, argv);
}
