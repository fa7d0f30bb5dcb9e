// The hash map against ::std::unordered_map as a model: one random operation after another
// (insert, overwrite, remove, lookup, entry, iteration, retain, clear, reserve, shrink), each
// checked against the model as it happens, and the whole content compared from time to time:
// every key exactly once, with its latest value, nothing extra, nothing missing.
//
// Keys and values are numbers in the model and u64 or String in the map (a String of some
// length, so that moving one is not a byte copy and a lost or doubled one is a leak or a
// double free under the address sanitizer). Shared by the model test and the fuzz target.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "vela/alloc/collections/hash/map.h"
#include "vela/alloc/string/string.h"
#include "vela/types.h"

namespace vela::test {

template <class T>
struct Num;
template <>
struct Num<u64> {
  static u64 make(u64 n) { return n; }
  static u64 of(u64 v) { return v; }
};
template <>
struct Num<String> {
  static String make(u64 n) {
    std::string s = "value number " + std::to_string(n) + " with enough text to own memory";
    return String::from(Str(s.data(), s.size()));
  }
  static u64 of(const String& v) { return std::stoull(std::string(v.data() + 13, v.len() - 13)); }
};

// A source of choices: a random generator or the bytes of a fuzz input.
template <class K, class V, class S>
class MapModel {
 public:
  using Map = alloc::collections::hash_map::HashMap<K, V, S>;

  explicit MapModel(u64 key_range) : key_range_(key_range == 0 ? 1 : key_range) {}

  // Runs one operation chosen by `op` on keys chosen by `arg`; false (with `failure_` set) at
  // the first disagreement with the model.
  bool step(u32 op, u64 arg) {
    const u64 k = arg % key_range_;
    const u64 v = (arg >> 20) ^ (counter_++ << 8);
    switch (op % 32) {
      case 0 ... 9: {  // insert or overwrite
        Option<V> old = map_.insert(Num<K>::make(k), Num<V>::make(v));
        auto it = model_.find(k);
        if (!same(old, it)) return fail("insert returned the wrong old value", k);
        model_[k] = v;
        break;
      }
      case 10 ... 14: {  // remove
        Option<V> got = map_.remove(Num<K>::make(k));
        auto it = model_.find(k);
        if (!same(got, it)) return fail("remove returned the wrong value", k);
        if (it != model_.end()) model_.erase(it);
        break;
      }
      case 15 ... 20: {  // lookup, hit or miss
        const V* got = map_.get(Num<K>::make(k));
        auto it = model_.find(k);
        if ((got == nullptr) != (it == model_.end()) || (got && Num<V>::of(*got) != it->second))
          return fail("get disagrees", k);
        break;
      }
      case 21 ... 24: {  // entry: add one to the value, or insert
        auto e = map_.entry(Num<K>::make(k));
        auto it = model_.find(k);
        if (e.is_occupied() != (it != model_.end())) return fail("entry disagrees", k);
        if (arg & 1) {
          V& slot = std::move(e)
                        .and_modify([](V& x) { x = Num<V>::make(Num<V>::of(x) + 1); })
                        .or_insert(Num<V>::make(v));
          if (it != model_.end()) {
            it->second += 1;
          } else {
            model_[k] = v;
          }
          if (Num<V>::of(slot) != model_[k]) return fail("entry value", k);
        } else if (auto* o = e.as_occupied()) {
          if (Num<V>::of(o->remove()) != it->second) return fail("entry removed", k);
          model_.erase(it);
        }
        break;
      }
      case 25 ... 27:
        if (!check_all()) return false;
        break;
      case 28:  // reserve a little, or a lot
        if ((arg & 3) == 0) {
          if (map_.try_reserve(arg % 300).is_err()) return fail("try_reserve failed", 0);
        } else {
          map_.reserve(arg % 40);
        }
        break;
      case 29:
        if ((arg & 7) == 0) map_.shrink_to_fit();
        break;
      case 30:  // retain the keys of one residue
        if ((arg & 15) == 0) {
          const u64 m = 2 + arg % 3;
          map_.retain([m](const K& key, V&) { return Num<K>::of(key) % m != 0; });
          for (auto it = model_.begin(); it != model_.end();)
            it = it->first % m == 0 ? model_.erase(it) : std::next(it);
        }
        break;
      case 31:
        if ((arg & 63) == 0) {
          map_.clear();
          model_.clear();
        }
        break;
    }
    if (map_.len() != model_.size()) return fail("length disagrees", k);
    if (map_.len() > map_.capacity()) return fail("more elements than capacity", k);
    return true;
  }

  // The whole content: every key once with its value, and every model key found.
  bool check_all() {
    std::unordered_set<u64> seen;
    usize count = 0;
    for (auto [key, value] : map_) {
      const u64 kn = Num<K>::of(key);
      if (!seen.insert(kn).second) return fail("iteration repeats a key", kn);
      auto it = model_.find(kn);
      if (it == model_.end()) return fail("iteration yields a removed key", kn);
      if (Num<V>::of(value) != it->second) return fail("iteration yields a stale value", kn);
      ++count;
    }
    if (count != model_.size()) return fail("iteration misses keys", count);
    for (auto [kn, vn] : model_) {
      const V* got = map_.get(Num<K>::make(kn));
      if (got == nullptr || Num<V>::of(*got) != vn) return fail("a key is lost", kn);
    }
    return true;
  }

  const std::string& failure() const { return failure_; }
  const Map& map() const { return map_; }

 private:
  bool same(const Option<V>& got, typename std::unordered_map<u64, u64>::iterator it) {
    if (it == model_.end()) return got.is_none();
    return got.is_some() && Num<V>::of(*got) == it->second;
  }
  bool fail(const char* what, u64 k) {
    failure_ = std::string(what) + " (key " + std::to_string(k) + ", step " +
               std::to_string(counter_) + ", len " + std::to_string(model_.size()) + ")";
    return false;
  }

  u64 key_range_;
  u64 counter_ = 0;
  Map map_;
  std::unordered_map<u64, u64> model_;
  std::string failure_;
};

}  // namespace vela::test
