// A program built against an installed copy of the library.
#include <unistd.h>

#include "vela/vela.h"

int run() {
  vela::String s = vela::format("hello {}\n", 42);
  return ::write(1, s.data(), s.len()) == static_cast<ssize_t>(s.len()) ? 0 : 1;
}

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(run, argc, argv);
}
