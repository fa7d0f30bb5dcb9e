// vela/process.h alone is enough to run a program and read what it wrote: this compiles and
// links with no other library header.
#include "vela/process.h"

int main() {
  auto text = vela::process::run_text("echo", "from", "a child");
  if (text.is_err() || !(text->as_str() == vela::Str("from a child\n"))) return 1;
  auto failed = vela::process::run_text("false");
  if (failed.is_ok() || failed.error().kind() != vela::std::io::ErrorKind::Other) return 2;
  auto out = vela::process::run("sh", "-c", "echo err >&2; exit 3");
  if (out.is_err() || out->status.code().unwrap_or(0) != 3 || out->stderr.len() != 4) return 3;
  vela::process::Command c("true");
  return c.status().is_ok() && vela::process::id() != 0 ? 0 : 4;
}
