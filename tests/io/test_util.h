// Helpers shared by the I/O tests: text of formatted values, panic messages, temporary
// directories.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "vela/core/panic/panic_payload.h"
#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/panicking/payloads.h"

namespace vela::test::io {

inline ::std::string text(const vela::alloc::string::String& s) {
  return ::std::string(s.data(), s.len());
}
inline ::std::string text(vela::Str s) {
  return ::std::string(s.data(), s.len());
}
inline ::std::string text(vela::Slice<vela::u8> s) {
  return ::std::string(reinterpret_cast<const char*>(s.data()), s.len());
}

template <class T>
::std::string display(const T& v) {
  return text(vela::format("{}", v));
}
template <class T>
::std::string debug(const T& v) {
  return text(vela::format("{:?}", v));
}

// Runs f under catch_unwind with a silent panic hook and returns the panic message, or "" when
// f returned normally.
template <class F>
::std::string panic_message(F&& f) {
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  auto r = vela::std::panic::catch_unwind(f);
  (void)vela::std::panicking::take_hook();
  if (r.is_ok()) return "";
  vela::Str s = vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()));
  return text(s);
}

// A fresh directory under $TMPDIR (or /tmp), removed with its files at the end of the scope.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    path_ = ::std::string(base && *base ? base : "/tmp") + "/vela-io-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  ~TempDir() {
    ::std::error_code ignored;
    if (!path_.empty()) ::std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const ::std::string& path() const { return path_; }
  ::std::string file(const ::std::string& name) const { return path_ + "/" + name; }

 private:
  ::std::string path_;
};

}  // namespace vela::test::io
