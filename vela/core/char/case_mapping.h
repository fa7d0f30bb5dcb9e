// The iterators over a character's lowercase or uppercase mapping.
//
// A mapping is one to three characters (U+0130 lowercases to "i\u0307", ß uppercases to "SS").
// The iterators hand them out from either end; range-for visits the characters not yet taken.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/unicode/unicode_data.h"
#include "vela/types.h"

namespace vela::core::char_ {

// The remaining characters of one case mapping, as the half-open range [front, back) of a
// three-character buffer.
class CaseMappingIter {
 public:
  // The characters of a table result: the first one always, the second and third when they
  // are not U+0000 padding.
  explicit constexpr CaseMappingIter(unicode::unicode_data::conversions::CaseChars mapped)
      : chars_{mapped.chars[0], mapped.chars[1], mapped.chars[2]},
        back_(mapped.chars[2] != 0   ? 3
              : mapped.chars[1] != 0 ? 2
                                     : 1) {}

  constexpr option::Option<char32_t> next() {
    if (front_ == back_) return option::None;
    return chars_[front_++];
  }
  constexpr option::Option<char32_t> next_back() {
    if (front_ == back_) return option::None;
    return chars_[--back_];
  }
  // The number of characters still to come, from either end.
  constexpr usize len() const { return back_ - front_; }
  constexpr bool is_empty() const { return front_ == back_; }

  constexpr const char32_t* begin() const { return chars_ + front_; }
  constexpr const char32_t* end() const { return chars_ + back_; }

  friend constexpr bool operator==(const CaseMappingIter& a, const CaseMappingIter& b) {
    if (a.len() != b.len()) return false;
    for (usize i = 0; i < a.len(); ++i) {
      if (a.chars_[a.front_ + i] != b.chars_[b.front_ + i]) return false;
    }
    return true;
  }

 private:
  char32_t chars_[3];
  u8 front_ = 0;
  u8 back_;
};

// What ToLowercase and ToUppercase share: both are the remaining characters of one mapping.
template <class Self>
class CaseMappingAdapter {
 public:
  explicit constexpr CaseMappingAdapter(CaseMappingIter iter) : iter_(iter) {}

  constexpr option::Option<char32_t> next() { return iter_.next(); }
  constexpr option::Option<char32_t> next_back() { return iter_.next_back(); }
  constexpr usize len() const { return iter_.len(); }
  constexpr bool is_empty() const { return iter_.is_empty(); }
  constexpr const char32_t* begin() const { return iter_.begin(); }
  constexpr const char32_t* end() const { return iter_.end(); }
  constexpr const CaseMappingIter& inner() const { return iter_; }

  friend constexpr bool operator==(const Self& a, const Self& b) { return a.iter_ == b.iter_; }

 private:
  CaseMappingIter iter_;
};

// The lowercase mapping of one character (`char_::methods::to_lowercase`).
class ToLowercase : public CaseMappingAdapter<ToLowercase> {
 public:
  using CaseMappingAdapter::CaseMappingAdapter;
};

// The uppercase mapping of one character (`char_::methods::to_uppercase`).
class ToUppercase : public CaseMappingAdapter<ToUppercase> {
 public:
  using CaseMappingAdapter::CaseMappingAdapter;
};

}  // namespace vela::core::char_

namespace vela::core::fmt {

// Display writes the characters not yet taken, without padding.
template <>
struct Display<char_::CaseMappingIter> {
  static Result fmt(const char_::CaseMappingIter& it, Formatter& f);
};
template <>
struct Display<char_::ToLowercase> {
  static Result fmt(const char_::ToLowercase& it, Formatter& f);
};
template <>
struct Display<char_::ToUppercase> {
  static Result fmt(const char_::ToUppercase& it, Formatter& f);
};

}  // namespace vela::core::fmt
