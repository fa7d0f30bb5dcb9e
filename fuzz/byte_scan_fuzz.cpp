// libFuzzer target: the byte scans (first and last occurrence of a byte, character counting,
// character search and the Debug escape scan) on every implementation the processor can run,
// against naive loops and, for Debug, against the plain path's output. The first input byte is
// the byte searched for, the second chooses the alignment, the rest is the haystack.
// (VELA_FUZZ_IMPLEMENTATIONS=scalar,avx2 keeps only the implementations named.)
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run byte_scan_fuzz
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/utf8_reference.h"
#include "tests/cpu/forced_features.h"
#include "vela/core/slice/memchr.h"
#include "vela/core/str/count.h"
#include "vela/core/str/debug.h"
#include "vela/core/str/pattern/char_searcher.h"
#include "vela/format.h"

namespace {

std::string debug_of(vela::Str s) {
  vela::alloc::string::String out = vela::format("{:?}", s);
  return std::string(out.as_str().data(), out.as_str().len());
}

void check(uint8_t x, const uint8_t* p, size_t n, const std::string& text,
           const std::string& plain_debug) {
  const vela::Slice<vela::u8> s(p, n);
  long first = -1, last = -1;
  size_t chars = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == x) {
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
    }
    chars += (p[i] & 0xC0) != 0x80;
  }
  auto f = vela::core::slice::memchr::memchr(x, s);
  auto l = vela::core::slice::memchr::memrchr(x, s);
  if ((f.is_some() ? static_cast<long>(*f) : -1) != first) std::abort();
  if ((l.is_some() ? static_cast<long>(*l) : -1) != last) std::abort();
  if (vela::core::str::count::count_chars(vela::Str::from_utf8_unchecked(s)) != chars) std::abort();

  // The character search for the text's first character, from both ends.
  const vela::Str t(text.data(), text.size());
  if (!text.empty()) {
    size_t clen;
    const char32_t c = vela::core::str::validations::decode_utf8(t.bytes(), &clen);
    std::vector<size_t> want, fw, bw;
    for (size_t i = 0; i + clen <= text.size(); ++i)
      if (std::memcmp(text.data() + i, text.data(), clen) == 0) want.push_back(i);
    vela::core::str::pattern::CharSearcher a(t, c), b(t, c);
    for (auto m = a.next_match(); m.is_some(); m = a.next_match()) fw.push_back(m->start);
    for (auto m = b.next_match_back(); m.is_some(); m = b.next_match_back())
      bw.insert(bw.begin(), m->start);
    if (fw != want || bw != want) std::abort();
  }
  if (debug_of(t) != plain_debug) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::vector<vela_test::Implementation> impls =
      vela_test::implementations_from_env("VELA_FUZZ_IMPLEMENTATIONS");
  const uint8_t x = data[0];
  const size_t align = data[1] % 64;
  const size_t n = size - 2;
  std::vector<uint8_t> storage(n + 128);
  const size_t base = (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64;
  uint8_t* p = storage.data() + base + align;
  if (n != 0) std::memcpy(p, data + 2, n);
  // The searches take text: the input made valid the lossy way.
  const std::string text = utf8_reference::lossy(std::vector<uint8_t>(p, p + n));
  std::string plain_debug;
  {
    vela_test::ForcedFeatures plain(vela_test::runnable_implementations()[0]);
    plain_debug = debug_of(vela::Str(text.data(), text.size()));
  }
  for (const vela_test::Implementation& impl : impls) {
    vela_test::ForcedFeatures forced(impl);
    check(x, p, n, text, plain_debug);
  }
  return 0;
}
