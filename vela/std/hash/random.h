// RandomState and DefaultHasher: the randomly keyed hashing that hash maps use by default.
//
// Each thread draws one pair of 64-bit keys from the kernel, on the first RandomState it
// makes, and keeps it in KEYS; no later RandomState of that thread asks the kernel again. So
// that two maps of one thread do not share their hash function (copying one map into another
// in iteration order would then cluster), each RandomState takes the pair with its first key
// advanced by the number of RandomStates the thread made before. A RandomState builds
// DefaultHashers, SipHash 1-3 under its keys; its Debug form is "RandomState { .. }", which
// never shows them.
//
//   vela::std::hash::RandomState s;
//   u64 h = vela::hash("text"_s, s);
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/hash/hash.h"
#include "vela/core/hash/sip.h"
#include "vela/std/thread/local.h"
#include "vela/types.h"

namespace vela::std::hash::random {

// The default hasher: SipHash 1-3, keyed by the RandomState that built it (or with keys 0 and
// 0 when made directly, for hashes that must be the same in every process). Its forwarding
// writes and finish are forced inline, so a map's probe keeps the state in registers.
class DefaultHasher {
 public:
  DefaultHasher() = default;
  explicit DefaultHasher(core::hash::SipHasher13 inner) : inner_(inner) {}

  void write(Slice<u8> bytes) { inner_.write(bytes); }
  [[gnu::always_inline]] void write_u8(u8 v) { inner_.write_u8(v); }
  [[gnu::always_inline]] void write_u16(u16 v) { inner_.write_u16(v); }
  [[gnu::always_inline]] void write_u32(u32 v) { inner_.write_u32(v); }
  [[gnu::always_inline]] void write_u64(u64 v) { inner_.write_u64(v); }
  [[gnu::always_inline]] void write_u128(u128 v) { inner_.write_u128(v); }
  [[gnu::always_inline]] void write_usize(usize v) { inner_.write_usize(v); }
  [[gnu::always_inline]] void write_i8(i8 v) { inner_.write_i8(v); }
  [[gnu::always_inline]] void write_i16(i16 v) { inner_.write_i16(v); }
  [[gnu::always_inline]] void write_i32(i32 v) { inner_.write_i32(v); }
  [[gnu::always_inline]] void write_i64(i64 v) { inner_.write_i64(v); }
  [[gnu::always_inline]] void write_i128(i128 v) { inner_.write_i128(v); }
  [[gnu::always_inline]] void write_isize(isize v) { inner_.write_isize(v); }
  [[gnu::always_inline]] void write_length_prefix(usize len) { inner_.write_length_prefix(len); }
  [[gnu::always_inline]] void write_str(Str s) { inner_.write_str(s); }
  [[gnu::always_inline]] u64 finish() const { return inner_.finish(); }

 private:
  core::hash::SipHasher13 inner_;
};

// A thread's key pair and how many RandomStates the thread has made from it.
struct Keys {
  u64 k0;
  u64 k1;
  u64 made;
};

// The pair from the kernel (the random source's insecure mode, which never waits); called on
// the first use of KEYS in each thread.
Keys keys_from_kernel();

// This thread's keys, drawn on first use.
VELA_THREAD_LOCAL(Keys, KEYS, keys_from_kernel());

class RandomState {
 public:
  // The thread's key pair, the first key advanced once for every RandomState made before.
  static RandomState new_() {
    return KEYS.with([](Keys& keys) {
      RandomState s(keys.k0 + keys.made, keys.k1);
      ++keys.made;
      return s;
    });
  }
  RandomState() : RandomState(new_()) {}

  [[gnu::always_inline]] DefaultHasher build_hasher() const {
    return DefaultHasher(core::hash::SipHasher13::new_with_keys(k0_, k1_));
  }
  // The hash of one value: a fresh hasher, the value fed, finished.
  template <class T>
  u64 hash_one(const T& value) const {
    return core::hash::hash_one(*this, value);
  }

 private:
  RandomState(u64 k0, u64 k1) : k0_(k0), k1_(k1) {}
  u64 k0_;
  u64 k1_;
};

}  // namespace vela::std::hash::random

namespace vela::std::hash {
using core::hash::BuildHasher;
using core::hash::BuildHasherDefault;
using core::hash::Hash;
using core::hash::hash_into;
using core::hash::HasherDefaults;
using core::hash::SipHasher13;
using random::DefaultHasher;
using random::RandomState;
}  // namespace vela::std::hash

namespace vela::core::fmt {
// "RandomState { .. }"
template <>
struct Debug<::vela::std::hash::random::RandomState> {
  static Result fmt(const ::vela::std::hash::random::RandomState& s, Formatter& f);
};
}  // namespace vela::core::fmt

namespace vela {
// The hash of `value` under `state`: the same value and state give the same hash.
template <class T>
u64 hash(const T& value, const std::hash::random::RandomState& state) {
  return state.hash_one(value);
}
}  // namespace vela
