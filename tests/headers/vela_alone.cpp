// vela/vela.h alone is enough for a whole program: the runtime entry, formatting, parsing,
// catching a panic, files and the environment.
#include "vela/vela.h"

namespace {

int run() {
  vela::String s = vela::format("{} + {} = {}", 1, 2, 1 + 2);
  auto n = vela::parse<vela::i32>("3");
  auto caught = vela::std::panic::catch_unwind([] { vela::panic("caught {}", 1); });
  auto root = vela::std::fs::metadata("/");
  auto args = vela::std::env::args_os();
  bool fs_env = root.is_ok() && root->is_dir() && args.len() >= 1;
  return s.as_str() == "1 + 2 = 3" && n.is_ok() && *n == 3 && caught.is_err() && fs_env ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  vela::std::panicking::set_hook(vela::std::panicking::Hook::make([](const auto&) {}));
  return vela::std::rt::lang_start(run, argc, argv);
}
