// Test helpers: render a value through a formatting trait with chosen
// options into a ::std::string.
#pragma once

#include <string>

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/options.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/num/fmt_float.h"
#include "vela/std/panic/catch_unwind.h"

namespace vela::core::num::test_util {

class StringSink : public core::fmt::Write {
 public:
  core::fmt::Result write_str(Str s) override {
    text.append(s.data(), s.len());
    return core::fmt::ok();
  }
  ::std::string text;
};

// Options built the way a placeholder would carry them.
struct Spec {
  core::fmt::FormattingOptions o;

  Spec& precision(u16 p) {
    o.flags |= core::fmt::flags::PRECISION;
    o.precision = p;
    return *this;
  }
  Spec& width(u16 w) {
    o.flags |= core::fmt::flags::WIDTH;
    o.width = w;
    return *this;
  }
  Spec& plus() {
    o.flags |= core::fmt::flags::SIGN_PLUS;
    return *this;
  }
  Spec& zero() {
    o.flags |= core::fmt::flags::SIGN_AWARE_ZERO_PAD;
    return *this;
  }
  Spec& fill(char32_t c) {
    o.flags = core::fmt::flags::with_fill(o.flags, c);
    return *this;
  }
  Spec& align(core::fmt::Alignment a) {
    o.flags = core::fmt::flags::with_align(o.flags, a);
    return *this;
  }
};

template <template <class> class Trait, class T>
::std::string render(const T& v, Spec spec = {}) {
  StringSink sink;
  core::fmt::Formatter f(sink, spec.o);
  core::fmt::Result r = Trait<T>::fmt(v, f);
  if (r.is_err()) return "<error>";
  return sink.text;
}

// The message of the panic that `f` raises, or "" when it returns normally.
template <class F>
::std::string panic_message(F&& f) {
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "";
  if (auto* s = r.error().template downcast_ref<Str>()) return ::std::string(s->data(), s->len());
  if (auto* s = r.error().template downcast_ref<vela::alloc::string::String>()) {
    return ::std::string(s->as_str().data(), s->as_str().len());
  }
  return "<other payload>";
}

}  // namespace vela::core::num::test_util
