// libFuzzer target: BTreeMap against ::std::map. Each input byte pair is one operation: the
// first byte picks insert, remove, lookup, range, split-and-append or pop, the second is the
// key. Node splits, merges and the border repairs after a split all happen with a few hundred
// keys, since a node holds at most 31.
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run btree_fuzz
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "vela/alloc/collections/btree/map.h"

namespace {

void same(const vela::BTreeMap<uint16_t, uint32_t>& m, const std::map<uint16_t, uint32_t>& model) {
  if (m.len() != model.size()) std::abort();
  auto it = model.begin();
  for (auto [k, v] : m) {
    if (it == model.end() || k != it->first || v != it->second) std::abort();
    ++it;
  }
  auto rit = model.rbegin();
  for (auto [k, v] : m.iter().rev()) {
    if (k != rit->first) std::abort();
    ++rit;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vela::BTreeMap<uint16_t, uint32_t> m;
  std::map<uint16_t, uint32_t> model;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t op = data[i];
    const uint16_t k = static_cast<uint16_t>(data[i + 1] | (op & 0x3) << 8);  // 1024 keys
    switch (op >> 5) {
      case 0:
      case 1:
      case 2: {
        bool had = m.insert(k, uint32_t(i)).is_some();
        if (had != model.count(k)) std::abort();
        model[k] = uint32_t(i);
        break;
      }
      case 3:
      case 4:
        if (m.remove(k).is_some() != (model.erase(k) == 1)) std::abort();
        break;
      case 5: {
        const uint16_t hi = static_cast<uint16_t>(k + (op & 0x1c) * 8);
        std::vector<uint16_t> got, want;
        for (auto [rk, rv] : m.range(k, hi)) got.push_back(rk);
        for (auto j = model.lower_bound(k); j != model.end() && j->first < hi; ++j)
          want.push_back(j->first);
        if (hi >= k && got != want) std::abort();
        break;
      }
      case 6: {
        auto right = m.split_off(k);
        for (auto [rk, rv] : right)
          if (rk < k) std::abort();
        if (m.last_key_value().is_some() && m.last_key_value()->key >= k) std::abort();
        if (op & 1)
          m.append(right);
        else
          right.append(m), m = std::move(right);
        break;
      }
      default: {
        auto p = (op & 1) ? m.pop_first() : m.pop_last();
        if (p.is_some() != !model.empty()) std::abort();
        if (p.is_some()) {
          auto j = (op & 1) ? model.begin() : std::prev(model.end());
          if (j->first != p->key || j->second != p->value) std::abort();
          model.erase(j);
        }
      }
    }
  }
  same(m, model);
  return 0;
}
