// libFuzzer target: substring search (forward, backward, the step walk and the containment
// test) against a naive search. The input's first byte splits it into needle and haystack.
// Runs on every implementation of the byte search the processor can run (chosen through the
// feature cache; VELA_FUZZ_IMPLEMENTATIONS=scalar,avx2 keeps only those named).
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run search_fuzz
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cpu/forced_features.h"
#include "vela/core/str/lossy.h"
#include "vela/core/str/pattern/pattern.h"
#include "vela/core/str/pattern/str_searcher.h"

namespace {

// The searchers take text: invalid input is made valid the lossy way first.
std::string as_text(const uint8_t* p, size_t n) {
  std::string out;
  vela::core::str::Utf8Chunks chunks(vela::Slice<vela::u8>(p, n));
  for (auto c = chunks.next(); c.is_some(); c = chunks.next()) {
    out.append(c->valid().data(), c->valid().len());
    if (!c->invalid().is_empty()) out += "?";
  }
  return out;
}

// Non-overlapping matches of a non-empty needle, from the front or from the back.
std::vector<size_t> naive(const std::string& h, const std::string& x, bool backward) {
  std::vector<size_t> out;
  if (!backward) {
    size_t p = 0;
    while (p + x.size() <= h.size()) {
      if (h.compare(p, x.size(), x) == 0) {
        out.push_back(p);
        p += x.size();
      } else {
        ++p;
      }
    }
  } else {
    size_t e = h.size();
    while (e >= x.size()) {
      if (h.compare(e - x.size(), x.size(), x) == 0) {
        out.push_back(e - x.size());
        e -= x.size();
      } else {
        --e;
      }
    }
  }
  return out;
}

void check(const uint8_t* data, size_t size) {
  const size_t split = 1 + data[0] % (size - 1);
  std::string x = as_text(data + 1, split - 1);
  std::string h = as_text(data + split, size - split);
  if (x.empty()) return;  // the empty needle matches at boundaries, not bytes
  vela::Str hs(h.data(), h.size()), xs(x.data(), x.size());

  std::vector<size_t> fw, bw;
  vela::core::str::pattern::StrSearcher f(hs, xs);
  for (auto m = f.next_match(); m.is_some(); m = f.next_match()) fw.push_back(m->start);
  vela::core::str::pattern::StrSearcher b(hs, xs);
  for (auto m = b.next_match_back(); m.is_some(); m = b.next_match_back()) bw.push_back(m->start);
  if (fw != naive(h, x, false) || bw != naive(h, x, true)) std::abort();

  // The steps tile the haystack in order.
  vela::core::str::pattern::StrSearcher s(hs, xs);
  size_t covered = 0;
  for (auto st = s.next(); !st.is_done(); st = s.next()) {
    if (st.start != covered) std::abort();
    covered = st.end;
  }
  if (covered != h.size()) std::abort();

  bool contained = vela::core::str::pattern::Pattern<vela::Str>::is_contained_in(xs, hs);
  if (contained != (h.find(x) != std::string::npos)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::vector<vela_test::Implementation> impls =
      vela_test::implementations_from_env("VELA_FUZZ_IMPLEMENTATIONS");
  for (const vela_test::Implementation& impl : impls) {
    vela_test::ForcedFeatures forced(impl);
    check(data, size);
  }
  return 0;
}
