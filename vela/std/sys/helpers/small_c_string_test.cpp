#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "vela/format.h"
#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace {

using vela::usize;
using vela::core::ffi::CStr;
using vela::std::io::ErrorKind;
using vela::std::path::Path;
using vela::std::sys::helpers::run_path_with_cstr;
using vela::std::sys::helpers::run_with_cstr;
using namespace vela::literals;

// Whether `p` lies on the calling thread's stack.
bool on_this_stack(const void* p) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* base = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  auto a = reinterpret_cast<std::uintptr_t>(p), lo = reinterpret_cast<std::uintptr_t>(base);
  return a >= lo && a < lo + size;
}

Path path_of(const std::string& s) {
  return Path(vela::Str(s.data(), s.size()));
}

// Up to 383 bytes the C string is built on the stack, from 384 on the heap; either way the
// operation sees the same bytes and a NUL after them.
TEST(RunWithCStr, StackBelowTheLimitHeapFromIt) {
  for (size_t len : {0u, 1u, 382u, 383u, 384u, 385u, 4096u}) {
    std::string s(len, 'p');
    if (len > 0) s[len - 1] = 'z';
    bool stack = false;
    std::string seen;
    auto r = run_path_with_cstr(path_of(s), [&](CStr c) -> vela::std::io::Result<usize> {
      stack = on_this_stack(c.as_ptr());
      seen.assign(c.as_ptr());
      return vela::Ok(c.count_bytes());
    });
    ASSERT_TRUE(r.is_ok()) << len;
    EXPECT_EQ(r.value(), len);
    EXPECT_EQ(seen, s);
    EXPECT_EQ(stack, len < vela::std::sys::helpers::MAX_STACK_ALLOCATION) << len;
  }
}

TEST(RunWithCStr, InteriorNulFailsBeforeTheOperation) {
  for (size_t len : {2u, 383u, 384u, 1000u}) {
    for (size_t at : {size_t{0}, len / 2, len - 1}) {
      std::string s(len, 'n');
      s[at] = '\0';
      bool called = false;
      auto r = run_with_cstr(
          vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size()),
          [&](CStr) -> vela::std::io::Result<int> {
            called = true;
            return vela::Ok(0);
          });
      ASSERT_TRUE(r.is_err()) << len << " " << at;
      EXPECT_FALSE(called);
      EXPECT_EQ(r.error().kind(), ErrorKind::InvalidInput);
      auto text = vela::format("{}", r.error());
      EXPECT_EQ(std::string(text.data(), text.len()), "file name contained an unexpected NUL byte");
    }
  }
}

// The operation's own result, a unit one included, comes back as it is.
TEST(RunWithCStr, PassesTheOperationsResultThrough) {
  auto ok = run_path_with_cstr(
      "/", [](CStr p) { return vela::std::sys::pal::unix::cvt_unit(::access(p.as_ptr(), F_OK)); });
  EXPECT_TRUE(ok.is_ok());
  auto missing = run_path_with_cstr("/nonexistent-vela-path/x", [](CStr p) {
    return vela::std::sys::pal::unix::cvt_unit(::access(p.as_ptr(), F_OK));
  });
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
}

}  // namespace

namespace {

// A C string refused for a NUL inside becomes the fixed I/O error of its own text.
TEST(RunWithCStr, NulErrorAsAnIoError) {
  auto refused = vela::alloc::ffi::CString::new_("a\0b"_s);
  ASSERT_TRUE(refused.is_err());
  auto e = vela::std::io::Error::from(std::move(refused.error()));
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  auto text = vela::format("{}|{:?}", e, e);
  EXPECT_EQ(std::string(text.data(), text.len()),
            "data provided contains a nul byte|Error { kind: InvalidInput, message: \"data "
            "provided contains a nul byte\" }");
}

}  // namespace
