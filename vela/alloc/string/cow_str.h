// CowStr: a text that is either borrowed or owned, for results that copy only when they must
// (from_utf8_lossy hands back valid input as it is).
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/mem/move.h"
#include "vela/core/str/debug.h"
#include "vela/core/str/str.h"

namespace vela::alloc::string {

class CowStr {
 public:
  static CowStr borrowed(Str s) { return CowStr(s); }
  static CowStr owned(String s) { return CowStr(::std::move(s)); }

  CowStr(CowStr&&) = default;
  CowStr& operator=(CowStr&&) = default;

  bool is_borrowed() const { return !is_owned_; }
  bool is_owned() const { return is_owned_; }
  Str as_str() const { return is_owned_ ? owned_.as_str() : borrowed_; }
  operator Str() const { return as_str(); }
  // The text as an owned String, copying a borrowed one.
  String into_owned() && { return is_owned_ ? ::std::move(owned_) : String::from(borrowed_); }

  friend bool operator==(const CowStr& a, Str b) { return a.as_str() == b; }

 private:
  explicit CowStr(Str s) : borrowed_(s), is_owned_(false) {}
  explicit CowStr(String s) : owned_(::std::move(s)), is_owned_(true) {}

  Str borrowed_;
  String owned_;
  bool is_owned_;
};

}  // namespace vela::alloc::string

namespace vela::core::fmt {
template <>
struct Display<::vela::alloc::string::CowStr> {
  static Result fmt(const ::vela::alloc::string::CowStr& s, Formatter& f) {
    return Display<Str>::fmt(s.as_str(), f);
  }
};
template <>
struct Debug<::vela::alloc::string::CowStr> {
  static Result fmt(const ::vela::alloc::string::CowStr& s, Formatter& f) {
    return Debug<Str>::fmt(s.as_str(), f);
  }
};
}  // namespace vela::core::fmt
