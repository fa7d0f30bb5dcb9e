// String: an owned, growable text that always holds valid UTF-8.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/char/encode_utf8.h"
#include "vela/core/hash/hash.h"
#include "vela/core/mem/move.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::alloc::string {

class String {
 public:
  using vela_trivially_relocatable = void;
  String() = default;
  static String with_capacity(usize cap) { return String(vec::Vec<u8>::with_capacity(cap)); }
  static String from(Str s) {
    String out = with_capacity(s.len());
    out.push_str(s);
    return out;
  }
  // Takes bytes the caller knows to be UTF-8 (the validating form is from_utf8).
  static String from_utf8_unchecked(vec::Vec<u8>&& bytes) { return String(::std::move(bytes)); }

  String(String&&) noexcept = default;
  String& operator=(String&&) noexcept = default;
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  String clone() const { return String(vec_.clone()); }

  Str as_str() const { return Str(reinterpret_cast<const char*>(vec_.data()), vec_.len()); }
  operator Str() const { return as_str(); }
  const char* data() const { return reinterpret_cast<const char*>(vec_.data()); }
  usize len() const { return vec_.len(); }
  usize size() const { return vec_.len(); }
  bool is_empty() const { return vec_.is_empty(); }
  usize capacity() const { return vec_.capacity(); }
  Slice<u8> as_bytes() const { return vec_.as_slice(); }
  const vec::Vec<u8>& as_vec() const { return vec_; }
  // The bytes, for callers that keep them valid UTF-8.
  vec::Vec<u8>& as_mut_vec() { return vec_; }
  vec::Vec<u8> into_bytes() && { return ::std::move(vec_); }

  void push_str(Str s) { vec_.extend_from_slice(s.as_bytes()); }
  // Appends the 1-4 byte UTF-8 encoding of `c` (a Unicode scalar value).
  void push(char32_t c) {
    u8 buf[4];
    usize n = core::char_::encode_utf8(c, buf);
    if (n == 1) {
      vec_.push(buf[0]);
    } else {
      vec_.extend_from_slice(Slice<u8>(buf, n));
    }
  }
  // Removes the last character; nothing when empty.
  Option<char32_t> pop();
  void truncate(usize new_len);  // new_len must lie on a character boundary
  void clear() { vec_.clear(); }
  void reserve(usize additional) { vec_.reserve(additional); }
  void reserve_exact(usize additional) { vec_.reserve_exact(additional); }
  Result<Unit, TryReserveError> try_reserve(usize additional) {
    return vec_.try_reserve(additional);
  }
  Result<Unit, TryReserveError> try_reserve_exact(usize additional) {
    return vec_.try_reserve_exact(additional);
  }
  void shrink_to_fit() { vec_.shrink_to_fit(); }

  friend bool operator==(const String& a, const String& b) { return a.as_str() == b.as_str(); }
  friend bool operator==(const String& a, Str b) { return a.as_str() == b; }

 private:
  explicit String(vec::Vec<u8>&& v) : vec_(::std::move(v)) {}
  vec::Vec<u8> vec_;
};

}  // namespace vela::alloc::string

namespace vela {
using alloc::string::String;
}

namespace vela::core::hash {
// As its text, by which a String key is also found.
template <>
struct Hash<::vela::alloc::string::String> {
  template <class H>
  static void hash(const ::vela::alloc::string::String& s, H& h) {
    h.write_str(s.as_str());
  }
};
template <>
struct Borrow<::vela::alloc::string::String, Str> {
  static Str borrow(const ::vela::alloc::string::String& s) { return s.as_str(); }
};
}  // namespace vela::core::hash
