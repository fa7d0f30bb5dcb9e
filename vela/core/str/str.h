// vela::Str: a borrowed UTF-8 text, a pointer and a length in bytes.
//
// Every Str holds valid UTF-8; constructors that take raw bytes trust their caller (the
// validating constructor is `core::str::from_utf8`). It is the text type of every interface.
//
// This header declares the type; programs include vela/str.h, which also brings the
// definitions of the text operations below.
#pragma once

#include "vela/slice.h"
#include "vela/types.h"

namespace vela {

class Str {
 public:
  constexpr Str() = default;
  constexpr Str(const char* ptr, usize len) : ptr_(ptr), len_(len) {}
  // A NUL-terminated literal or C text; the length is computed, at compile time for literals.
  constexpr Str(const char* cstr) : ptr_(cstr), len_(__builtin_strlen(cstr)) {}

  // Reinterprets bytes the caller knows to be UTF-8.
  static Str from_utf8_unchecked(Slice<u8> bytes) {
    return Str(reinterpret_cast<const char*>(bytes.data()), bytes.len());
  }

  constexpr const char* data() const { return ptr_; }
  const u8* bytes() const { return reinterpret_cast<const u8*>(ptr_); }
  constexpr usize len() const { return len_; }
  constexpr usize size() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr const char* begin() const { return ptr_; }
  constexpr const char* end() const { return ptr_ + len_; }
  // The byte at `i`, unchecked.
  constexpr u8 byte(usize i) const { return static_cast<u8>(ptr_[i]); }
  Slice<u8> as_bytes() const { return Slice<u8>(bytes(), len_); }

  // Whether byte index `i` starts a character (or is the end).
  constexpr bool is_char_boundary(usize i) const {
    if (i == 0) return true;
    if (i > len_) return false;
    if (i == len_) return true;
    return static_cast<i8>(ptr_[i]) >= -0x40;
  }

  // Unchecked sub-text [start, end) for callers that have established both boundaries.
  constexpr Str unchecked_slice(usize start, usize end) const {
    return Str(ptr_ + start, end - start);
  }
  constexpr Str unchecked_from(usize start) const { return Str(ptr_ + start, len_ - start); }
  constexpr Str unchecked_to(usize end) const { return Str(ptr_, end); }

  // Text operations, defined in vela/core/str/methods.h and, for those that build a new
  // String, vela/alloc/str/methods.h (vela/str.h includes both). A pattern is a Str, a
  // char32_t, or a predicate on char32_t.
  template <class P>
  [[nodiscard]] auto find(const P& pat) const;
  template <class P>
  [[nodiscard]] auto rfind(const P& pat) const;
  template <class P>
  [[nodiscard]] bool contains(const P& pat) const;
  template <class P>
  [[nodiscard]] bool starts_with(const P& pat) const;
  template <class P>
  [[nodiscard]] bool ends_with(const P& pat) const;
  template <class P>
  auto split(const P& pat) const;
  template <class P>
  auto rsplit(const P& pat) const;
  template <class P>
  auto splitn(usize count, const P& pat) const;
  template <class P>
  auto rsplitn(usize count, const P& pat) const;
  template <class P>
  auto split_terminator(const P& pat) const;
  template <class P>
  auto matches(const P& pat) const;
  template <class P>
  auto match_indices(const P& pat) const;
  template <class P>
  Str trim_matches(const P& pat) const;
  template <class P>
  Str trim_start_matches(const P& pat) const;
  template <class P>
  Str trim_end_matches(const P& pat) const;
  template <class P>
  auto replace(const P& from, Str to) const;
  template <class P>
  auto replacen(const P& from, Str to, usize count) const;
  template <class T>
  [[nodiscard]] auto parse() const;
  auto escape_debug() const;
  auto escape_default() const;
  auto escape_unicode() const;
  [[nodiscard]] usize chars_count() const;
  auto to_lowercase() const;
  auto to_uppercase() const;

  friend constexpr bool operator==(Str a, Str b) {
    if (a.len_ != b.len_) return false;
    if (::std::is_constant_evaluated()) {
      for (usize i = 0; i < a.len_; ++i)
        if (a.ptr_[i] != b.ptr_[i]) return false;
      return true;
    }
    return a.len_ == 0 || __builtin_memcmp(a.ptr_, b.ptr_, a.len_) == 0;
  }
  // Byte-wise ordering, shorter prefix first: the order of code points for UTF-8. Negative,
  // zero or positive as this text sorts before, with or after `other`.
  constexpr int compare(Str other) const {
    usize n = len_ < other.len_ ? len_ : other.len_;
    for (usize i = 0; i < n; ++i) {
      u8 x = static_cast<u8>(ptr_[i]), y = static_cast<u8>(other.ptr_[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return len_ < other.len_ ? -1 : len_ > other.len_ ? 1 : 0;
  }
  // The four orderings are written out rather than derived from <=>, whose result type would
  // bring <compare> into every program that includes the library.
  friend constexpr bool operator<(Str a, Str b) { return a.compare(b) < 0; }
  friend constexpr bool operator<=(Str a, Str b) { return a.compare(b) <= 0; }
  friend constexpr bool operator>(Str a, Str b) { return a.compare(b) > 0; }
  friend constexpr bool operator>=(Str a, Str b) { return a.compare(b) >= 0; }

 private:
  const char* ptr_ = "";
  usize len_ = 0;
};

inline namespace literals {
// "text"_s: a Str whose length is known at compile time, embedded NULs included.
constexpr Str operator""_s(const char* ptr, usize len) {
  return Str(ptr, len);
}
}  // namespace literals

}  // namespace vela
