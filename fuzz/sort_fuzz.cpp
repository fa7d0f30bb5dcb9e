// libFuzzer target: the stable and unstable sorts and selection against ::std::stable_sort and
// ::std::sort, on byte-copied and on moved (string) elements; and, when the first byte's top
// bit is set, under a comparison whose answers come from the input (no total order), where
// only "every element is still there once" is checked.
//
// Input: one mode byte, then two bytes per element (its key). Mode bits: 0x80 inconsistent
// order, 0x40 string elements, low bits narrow the keys (few distinct values).
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run sort_fuzz
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vela/sort.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"

namespace {

struct Tagged {
  uint32_t key;
  uint32_t tag;
  bool operator==(const Tagged&) const = default;
};
struct TaggedString {
  std::string key;
  uint32_t tag;
  bool operator==(const TaggedString&) const = default;
};

uint32_t key_of(const Tagged& t) {
  return t.key;
}
uint32_t key_of(const TaggedString& t) {
  return static_cast<uint32_t>(std::stoul(t.key));
}

template <class T>
T make(uint32_t key, uint32_t tag);
template <>
Tagged make(uint32_t key, uint32_t tag) {
  return {key, tag};
}
template <>
TaggedString make(uint32_t key, uint32_t tag) {
  // Zero-padded so text order is number order; long enough to leave the inline buffer.
  std::string s = std::to_string(key);
  return {std::string(24 - s.size(), '0') + s, tag};
}

template <class T>
vela::MutSlice<T> mut(std::vector<T>& v) {
  return vela::MutSlice<T>(v.data(), v.size());
}

template <class T>
void check_tags(const std::vector<T>& v) {
  std::vector<uint32_t> tags;
  for (const T& x : v) tags.push_back(x.tag);
  std::sort(tags.begin(), tags.end());
  for (size_t i = 0; i < tags.size(); ++i)
    if (tags[i] != i) std::abort();  // lost or doubled
}

template <class T>
void run(const std::vector<uint32_t>& keys, bool consistent, const uint8_t* noise, size_t nlen) {
  std::vector<T> input;
  for (size_t i = 0; i < keys.size(); ++i) input.push_back(make<T>(keys[i], uint32_t(i)));
  size_t step = 0;
  auto less = [&](const T& a, const T& b) {
    if (consistent) return a.key < b.key;
    return nlen == 0 ? true : (noise[step++ % nlen] & 1) != 0;
  };
  std::vector<T> model = input;
  std::stable_sort(model.begin(), model.end(),
                   [](const T& a, const T& b) { return a.key < b.key; });

  std::vector<T> v = input;
  (void)vela::std::panic::catch_unwind([&] { vela::sort_by(mut(v), less); });
  if (consistent && v != model) std::abort();
  check_tags(v);

  v = input;
  (void)vela::std::panic::catch_unwind([&] { vela::sort_unstable_by(mut(v), less); });
  if (consistent)
    for (size_t i = 0; i < v.size(); ++i)
      if (key_of(v[i]) != key_of(model[i])) std::abort();
  check_tags(v);

  if (!v.empty()) {
    v = input;
    const size_t index = keys[0] % v.size();
    (void)vela::std::panic::catch_unwind(
        [&] { (void)vela::select_nth_unstable_by(mut(v), index, less); });
    if (consistent && key_of(v[index]) != key_of(model[index])) std::abort();
    check_tags(v);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    vela::std::panicking::set_hook(
        vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const bool consistent = (mode & 0x80) == 0;
  const uint32_t narrow = (mode & 0x0f) == 0 ? 0x10000 : 1u << (mode & 0x0f);
  std::vector<uint32_t> keys;
  for (size_t i = 1; i + 1 < size; i += 2) keys.push_back((data[i] | data[i + 1] << 8) % narrow);
  if (mode & 0x40)
    run<TaggedString>(keys, consistent, data + 1, size - 1);
  else
    run<Tagged>(keys, consistent, data + 1, size - 1);
  return 0;
}
