// vela/print.h alone prints: to standard output through its line buffer, and into any byte
// stream.
#include "vela/print.h"

namespace {

// Counts the bytes written to it.
class Counter final : public vela::std::io::Write {
 public:
  vela::std::io::Result<vela::usize> write(vela::Slice<vela::u8> buf) override {
    bytes += buf.len();
    return vela::Ok(buf.len());
  }
  vela::std::io::Result<vela::Unit> flush() override { return vela::Ok(); }
  vela::usize bytes = 0;
};

}  // namespace

int main() {
  vela::println("{} + {} = {}", 1, 2, 3);
  Counter out;
  bool ok = vela::writeln(out, "{:>3}", 7).is_ok();
  return ok && out.bytes == 4 ? 0 : 1;
}
