// libFuzzer target: UTF-8 validation and lossy decoding against the reference decoder, at
// every starting alignment 0-7, on every implementation the processor can run (chosen through
// the feature cache; VELA_FUZZ_IMPLEMENTATIONS=scalar,avx2 keeps only those named).
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run utf8_validation_fuzz
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/utf8_reference.h"
#include "tests/cpu/forced_features.h"
#include "vela/core/str/lossy.h"
#include "vela/core/str/validations.h"

namespace {

void check(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  const auto want = utf8_reference::validate(input);
  const std::string want_lossy = utf8_reference::lossy(input);
  std::vector<uint8_t> storage(size + 16);
  const size_t base = (8 - reinterpret_cast<uintptr_t>(storage.data()) % 8) % 8;
  for (size_t align = 0; align < 8; ++align) {
    uint8_t* p = storage.data() + base + align;
    if (size != 0) std::memcpy(p, data, size);
    vela::Slice<vela::u8> bytes(p, size);

    auto got = vela::core::str::from_utf8(bytes);
    if (got.is_ok() != !want.has_value()) std::abort();
    if (want) {
      const auto& e = got.error();
      if (e.valid_up_to() != want->valid_up_to) std::abort();
      if (e.error_len().is_some() != want->error_len.has_value()) std::abort();
      if (want->error_len && *e.error_len() != *want->error_len) std::abort();
    }

    std::string lossy;
    vela::core::str::Utf8Chunks chunks(bytes);
    for (auto c = chunks.next(); c.is_some(); c = chunks.next()) {
      // Every valid part really is valid, every invalid part is 1 to 3 bytes.
      if (vela::core::str::from_utf8(c->valid().as_bytes()).is_err()) std::abort();
      if (c->invalid().len() > 3) std::abort();
      lossy.append(c->valid().data(), c->valid().len());
      if (!c->invalid().is_empty()) lossy += "\xEF\xBF\xBD";
    }
    if (lossy != want_lossy) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<vela_test::Implementation> impls =
      vela_test::implementations_from_env("VELA_FUZZ_IMPLEMENTATIONS");
  for (const vela_test::Implementation& impl : impls) {
    vela_test::ForcedFeatures forced(impl);
    check(data, size);
  }
  return 0;
}
