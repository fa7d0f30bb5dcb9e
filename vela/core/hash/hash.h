// Hashing: the Hash trait, what a hasher offers, and the builders that make hashers.
//
// A type takes part by specializing `Hash<T>` with
//
//   template <class H> static void hash(const T& value, H& state);
//
// which feeds the value's parts to the hasher. Values that compare equal must feed the same
// bytes, so a type whose equality ignores part of its representation (a path compared by
// components) hashes only what equality looks at. The feeding is prefix-free: a text ends in
// 0xFF (a byte UTF-8 never contains), a slice starts with its length, so two different
// sequences of values never feed the same bytes.
//
// A hasher is any type with `write(Slice<u8>)`, the fixed-width writes (`write_u8` ...
// `write_u128`, `write_usize`, their signed forms), `write_length_prefix`, `write_str` and
// `u64 finish() const`. `HasherDefaults<Self>` gives every write in terms of `write`, so a
// hasher only has to provide `write` and `finish`. Integers are fed as their native-endian
// bytes. A builder (`build_hasher()`) makes fresh hashers with the same keys; the hash map
// keeps one.
#pragma once

#include <type_traits>

#include "vela/array.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/core/tuple/tuple.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::hash {

template <class T>
struct Hash;

// Feeds `value` to `state` through its Hash implementation. Always inline, like the integer
// writes below: a hasher passed to a call would go through memory.
template <class T, class H>
[[gnu::always_inline]] constexpr void hash_into(const T& value, H& state) {
  Hash<::std::remove_cv_t<T>>::hash(value, state);
}

// Every fixed-width write, and the text write, in terms of the hasher's `write`.
template <class Self>
class HasherDefaults {
 public:
  void write_u8(u8 v) { self().write(Slice<u8>(&v, 1)); }
  void write_u16(u16 v) { write_bytes_of(v); }
  void write_u32(u32 v) { write_bytes_of(v); }
  void write_u64(u64 v) { write_bytes_of(v); }
  void write_u128(u128 v) { write_bytes_of(v); }
  void write_usize(usize v) { write_bytes_of(v); }
  void write_i8(i8 v) { self().write_u8(static_cast<u8>(v)); }
  void write_i16(i16 v) { self().write_u16(static_cast<u16>(v)); }
  void write_i32(i32 v) { self().write_u32(static_cast<u32>(v)); }
  void write_i64(i64 v) { self().write_u64(static_cast<u64>(v)); }
  void write_i128(i128 v) { self().write_u128(static_cast<u128>(v)); }
  void write_isize(isize v) { self().write_usize(static_cast<usize>(v)); }
  // The length of a sequence whose elements follow.
  void write_length_prefix(usize len) { self().write_usize(len); }
  // The text's bytes and a 0xFF that ends it.
  void write_str(Str s) {
    self().write(s.as_bytes());
    self().write_u8(0xFF);
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  template <class T>
  void write_bytes_of(T v) {
    u8 bytes[sizeof(T)];
    __builtin_memcpy(bytes, &v, sizeof(T));
    self().write(Slice<u8>(bytes, sizeof(T)));
  }
};

// A hasher that only answers the type checks below; never called.
struct CheckedHasher : HasherDefaults<CheckedHasher> {
  void write(Slice<u8>);
  u64 finish() const;
};

// Whether T implements Hash.
template <class T>
concept Hashable = requires(const T& value, CheckedHasher& h) {
  Hash<::std::remove_cv_t<T>>::hash(value, h);
};

// Whether B makes hashers: `b.build_hasher()` returns something with `finish()`.
template <class B>
concept BuildHasher = requires(const B& b) {
  b.build_hasher().finish();
};

// The hash of one value under a builder: a fresh hasher, the value fed, finished. Always
// inline: a table hashes in its probe and rebuild loops, where a call would spill the hasher.
template <class B, class T>
requires BuildHasher<B>
[[gnu::always_inline]] inline u64 hash_one(const B& builder, const T& value) {
  auto hasher = builder.build_hasher();
  hash_into(value, hasher);
  return hasher.finish();
}

// A builder that makes default-constructed hashers of type H (for hashers without keys).
template <class H>
struct BuildHasherDefault {
  H build_hasher() const { return H(); }
  template <class T>
  u64 hash_one(const T& value) const {
    return hash::hash_one(*this, value);
  }
  friend constexpr bool operator==(BuildHasherDefault, BuildHasherDefault) { return true; }
};

namespace detail {
template <class T>
inline constexpr bool is_integer = (::std::is_integral_v<T> && !::std::is_same_v<T, bool>) ||
                                   ::std::is_same_v<T, u128> || ::std::is_same_v<T, i128>;

// The fixed-width write of an integer's size (signed values go as their bits).
template <class T, class H>
[[gnu::always_inline]] inline void write_integer(T v, H& h) {
  if constexpr (sizeof(T) == 1) {
    h.write_u8(static_cast<u8>(v));
  } else if constexpr (sizeof(T) == 2) {
    h.write_u16(static_cast<u16>(v));
  } else if constexpr (sizeof(T) == 4) {
    h.write_u32(static_cast<u32>(v));
  } else if constexpr (sizeof(T) == 8) {
    h.write_u64(static_cast<u64>(v));
  } else {
    static_assert(sizeof(T) == 16);
    h.write_u128(static_cast<u128>(v));
  }
}
}  // namespace detail

// Integers (characters included), as their native-endian bytes.
template <class T>
requires detail::is_integer<T>
struct Hash<T> {
  template <class H>
  [[gnu::always_inline]] static void hash(const T& v, H& h) {
    detail::write_integer(v, h);
  }
};

// A boolean as one byte, 0 or 1.
template <>
struct Hash<bool> {
  template <class H>
  static void hash(const bool& v, H& h) {
    h.write_u8(v ? 1 : 0);
  }
};

// An enumeration as its underlying integer.
template <class T>
requires ::std::is_enum_v<T>
struct Hash<T> {
  template <class H>
  static void hash(const T& v, H& h) {
    detail::write_integer(static_cast<::std::underlying_type_t<T>>(v), h);
  }
};

// A pointer by its address.
template <class T>
struct Hash<T*> {
  template <class H>
  static void hash(T* const& p, H& h) {
    h.write_usize(reinterpret_cast<usize>(p));
  }
};

template <>
struct Hash<Unit> {
  template <class H>
  static void hash(const Unit&, H&) {}
};

template <>
struct Hash<Str> {
  template <class H>
  static void hash(const Str& s, H& h) {
    h.write_str(s);
  }
};

// The length, then the elements; integers in one write of all their bytes.
template <class T>
requires Hashable<T>
struct Hash<Slice<T>> {
  template <class H>
  static void hash(const Slice<T>& s, H& h) {
    h.write_length_prefix(s.len());
    if constexpr (detail::is_integer<T>) {
      h.write(Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.len() * sizeof(T)));
    } else {
      for (const T& x : s) hash_into(x, h);
    }
  }
};
template <class T>
requires Hashable<T>
struct Hash<MutSlice<T>> {
  template <class H>
  static void hash(const MutSlice<T>& s, H& h) {
    Hash<Slice<T>>::hash(s.as_slice(), h);
  }
};
template <class T, usize N>
requires Hashable<T>
struct Hash<Array<T, N>> {
  template <class H>
  static void hash(const Array<T, N>& a, H& h) {
    Hash<Slice<T>>::hash(a.as_slice(), h);
  }
};

// Whether a value is present (as a word, 0 or 1), then the value.
template <class T>
requires Hashable<T>
struct Hash<option::Option<T>> {
  template <class H>
  static void hash(const option::Option<T>& o, H& h) {
    h.write_isize(o.is_some() ? 1 : 0);
    if (o.is_some()) hash_into(*o, h);
  }
};

// The elements in order.
template <class... T>
requires(Hashable<::std::remove_cvref_t<T>>&&...) struct Hash<tuple::Tuple<T...>> {
  template <class H>
  static void hash(const tuple::Tuple<T...>& t, H& h) {
    tuple::for_each(t, [&](const auto& element) { hash_into(element, h); });
  }
};

// How a key type K may be looked up by another type Q: `borrow(key)` gives the Q view of a
// key, which must compare and hash the same as the key itself (a String is found by its Str).
// Every type is found by itself; owners specialize this for their views.
template <class K, class Q>
struct Borrow;
template <class K>
struct Borrow<K, K> {
  static constexpr const K& borrow(const K& k) { return k; }
};

// Whether K may be looked up by Q.
template <class K, class Q>
concept BorrowsAs = requires(const K& k) {
  Borrow<K, Q>::borrow(k);
};

}  // namespace vela::core::hash
