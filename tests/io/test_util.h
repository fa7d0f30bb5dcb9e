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
#include "vela/std/path/path.h"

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
inline ::std::string text(vela::std::ffi::OsStr s) {
  return text(s.as_encoded_bytes());
}
inline ::std::string text(const vela::std::path::PathBuf& p) {
  return text(p.as_os_str());
}
// The bytes of a std::string as an OsStr (which may hold any bytes, NUL included).
inline vela::std::ffi::OsStr os(const ::std::string& s) {
  return vela::std::ffi::OsStr::from_encoded_bytes_unchecked(
      vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size()));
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

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "vela/std/io/read.h"
#include "vela/std/io/write.h"

namespace vela::test::io {

// One step of a scripted stream: pass at most `limit` bytes, or fail with an error of kind
// `error`.
struct Step {
  enum Kind { Limit, Fail } kind = Limit;
  vela::usize limit = ~vela::usize{0};
  vela::std::io::ErrorKind error = vela::std::io::ErrorKind::Other;

  static Step up_to(vela::usize n) { return Step{Limit, n, {}}; }
  static Step fail(vela::std::io::ErrorKind k) { return Step{Fail, 0, k}; }
};

// A reader over fixed bytes that follows a script call by call (then reads freely), and
// records the length each read asked for.
class ScriptedReader final : public vela::std::io::Read {
 public:
  explicit ScriptedReader(::std::string data, ::std::deque<Step> script = {})
      : data_(::std::move(data)), script_(::std::move(script)) {}

  vela::std::io::Result<vela::usize> read(vela::MutSlice<vela::u8> buf) override {
    asked.push_back(buf.len());
    Step s;
    if (!script_.empty()) {
      s = script_.front();
      script_.pop_front();
    }
    if (s.kind == Step::Fail) return vela::Err(vela::std::io::Error::from(s.error));
    vela::usize n = ::std::min({buf.len(), s.limit, data_.size() - pos_});
    if (n) ::std::memcpy(buf.data(), data_.data() + pos_, n);
    pos_ += n;
    return vela::Ok(n);
  }

  ::std::vector<vela::usize> asked;

 private:
  ::std::string data_;
  ::std::deque<Step> script_;
  vela::usize pos_ = 0;
};

// A writer that records every call it receives ("write(abc)", "writev(ab|c)", "flush") and
// what it accepted, following a script of per-call limits and failures.
class RecordingWriter final : public vela::std::io::Write {
 public:
  explicit RecordingWriter(::std::deque<Step> script = {}, bool vectored = true)
      : script_(::std::move(script)), vectored_(vectored) {}

  vela::std::io::Result<vela::usize> write(vela::Slice<vela::u8> buf) override {
    calls.push_back("write(" + text(buf) + ")");
    return accept(buf);
  }
  vela::std::io::Result<vela::usize> write_vectored(
      vela::Slice<vela::std::io::IoSlice> bufs) override {
    if (!vectored_) return vela::std::io::default_write_vectored(*this, bufs);
    ::std::string joined, call = "writev(";
    for (vela::usize i = 0; i < bufs.len(); ++i) {
      if (i) call += "|";
      call += text(bufs[i].as_slice());
      joined += text(bufs[i].as_slice());
    }
    calls.push_back(call + ")");
    return accept(
        vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(joined.data()), joined.size()),
        &joined);
  }
  bool is_write_vectored() const override { return vectored_; }
  vela::std::io::Result<vela::Unit> flush() override {
    calls.push_back("flush");
    return vela::Ok();
  }

  ::std::vector<::std::string> calls;
  ::std::string accepted;

 private:
  vela::std::io::Result<vela::usize> accept(vela::Slice<vela::u8> buf,
                                            const ::std::string* = nullptr) {
    Step s;
    if (!script_.empty()) {
      s = script_.front();
      script_.pop_front();
    }
    if (s.kind == Step::Fail) return vela::Err(vela::std::io::Error::from(s.error));
    vela::usize n = ::std::min(buf.len(), s.limit);
    accepted += text(vela::Slice<vela::u8>(buf.data(), n));
    return vela::Ok(n);
  }
  ::std::deque<Step> script_;
  bool vectored_;
};

inline vela::Slice<vela::u8> bytes(const ::std::string& s) {
  return vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size());
}
inline vela::Slice<vela::u8> bytes(const char* s) {
  return vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s), ::std::strlen(s));
}

}  // namespace vela::test::io
