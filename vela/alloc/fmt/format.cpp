#include "vela/alloc/fmt/format.h"

#include <cstring>

#include "vela/alloc/fmt/copy_bytes.h"
#include "vela/alloc/fmt/string_write.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/panicking/unwrap_failed.h"

namespace vela::alloc::fmt {

namespace {

[[noreturn]] __attribute__((noinline)) void broken_formatting_function() {
  core::fmt::Error error;
  core::result::unwrap_failed(
      "a formatting trait implementation returned an error when the underlying stream did not",
      core::fmt::DynDebug(error));
}

// The expected length of a text: the literal pieces and a few characters for each argument
// (the pieces alone should that overflow).
usize length_estimate(const core::fmt::Arguments& args) {
  constexpr usize PER_ARGUMENT = 8;
  usize len = 0;
  for (Str p : args.pieces()) len += p.len();
  usize with_args;
  if (__builtin_mul_overflow(args.args().len(), PER_ARGUMENT, &with_args) ||
      __builtin_add_overflow(len, with_args, &with_args)) {
    return len;
  }
  return with_args;
}

// Renders into a stack buffer first, so that a text of ordinary length costs one allocation of
// exactly its size. A text that outgrows the buffer moves into a String reserved for the
// larger of what is written so far and the estimate, and grows from there by the String's
// rule.
class StackFirstWriter final : public core::fmt::Write {
 public:
  static constexpr usize STACK = 384;

  explicit StackFirstWriter(const core::fmt::Arguments& args) : args_(&args) {}

  core::fmt::Result write_str(Str s) override {
    usize n = s.len();
    if (__builtin_expect(!spilled_ && n <= STACK - len_, 1)) {
      detail::copy_bytes(buf_ + len_, s.data(), n);
      len_ += n;
      return core::fmt::ok();
    }
    append_heap(s);
    return core::fmt::ok();
  }

  core::fmt::Result write_char(char32_t c) override {
    char tmp[4];
    usize n = core::char_::encode_utf8(c, tmp);
    return write_str(Str(tmp, n));
  }

  // The text written, as a String of exactly its length when it stayed on the stack.
  string::String finish() && {
    if (spilled_) return static_cast<string::String&&>(heap_);
    string::String out = string::String::with_capacity(len_);
    vec::Vec<u8>& v = out.as_mut_vec();
    ::std::memcpy(v.data(), buf_, len_);
    v.set_len(len_);
    return out;
  }

 private:
  __attribute__((noinline)) void append_heap(Str s) {
    if (!spilled_) {
      usize want = len_ + s.len();
      usize estimate = length_estimate(*args_);
      heap_.reserve_exact(estimate > want ? estimate : want);
      heap_.push_str(Str(buf_, len_));
      spilled_ = true;
    }
    heap_.push_str(s);
  }

  const core::fmt::Arguments* args_;
  usize len_ = 0;
  bool spilled_ = false;
  string::String heap_;
  char buf_[STACK];
};

// The body of format_inner, kept internal so that `format` reaches it without a call through
// the exported (and so interposable) entry point.
inline string::String render(const core::fmt::Arguments& args) {
  StackFirstWriter sink(args);
  auto pieces = args.pieces();
  auto argv = args.args();
  if (argv.len() == 1 && pieces.len() == 1 && pieces[0].is_empty() &&
      args.placeholders().is_none()) {
    // A lone placeholder with the default options, such as "{}": no literal text to write, so
    // the argument formats straight into the buffer.
    core::fmt::Formatter f(sink);
    if (argv[0].fmt(f).is_err()) broken_formatting_function();
  } else if (core::fmt::write(sink, args).is_err()) {
    broken_formatting_function();
  }
  return static_cast<StackFirstWriter&&>(sink).finish();
}

}  // namespace

string::String format(const core::fmt::Arguments& args) {
  auto text = args.static_text();
  if (text.is_some()) return string::String::from(*text);
  return render(args);
}

string::String format_inner(const core::fmt::Arguments& args) {
  return render(args);
}

}  // namespace vela::alloc::fmt
