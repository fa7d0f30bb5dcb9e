/*
 * Tests owned and borrowed C strings: making them from slices, vectors and raw pointers,
 * converting them to other owners, and the exact text of their errors. Small helpers copy library
 * text and bytes into std::string by explicit length, so embedded NULs take part in the
 * comparisons. In the conversion test the order of steps matters, because most conversions consume
 * the string and the next step works on what came back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vela/alloc/ffi/c_str.h"
#include "vela/format.h"

namespace {

using vela::Slice;
using vela::u8;
using vela::alloc::ffi::CString;
using vela::core::ffi::CStr;
using namespace vela::literals;

// Returns a copy, so the argument may be a temporary that dies at the end of the expression.
std::string S(vela::Str s) {
  return std::string(s.data(), s.len());
}
std::string S(Slice<u8> s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.len());
}
// Only borrows, so the text must outlive the slice; the literals passed here do.
Slice<u8> B(vela::Str s) {
  return s.as_bytes();
}

TEST(CString, NewCopiesIntoAnExactBufferAndRejectsInteriorNul) {
  auto ok = CString::new_("hello"_s);
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(std::strcmp(ok->as_ptr(), "hello"), 0);
  EXPECT_EQ(ok->as_c_str().count_bytes(), 5u);
  vela::Vec<u8> with_nul = std::move(ok.value()).into_bytes_with_nul();
  EXPECT_EQ(with_nul.len(), 6u);
  // Five letters and the NUL: adding the last byte left no spare room.
  EXPECT_EQ(with_nul.capacity(), 6u);

  // Short and long inputs take different search paths; both find the first NUL.
  for (size_t at : {0u, 3u, 14u, 15u, 16u, 40u}) {
    // With 50 bytes, even the last case fits its second NUL, at 42.
    std::string bytes(50, 'x');
    bytes[at] = '\0';
    // The second NUL makes a search that reports the last match fail.
    bytes[at + 2] = '\0';
    auto r = CString::new_(vela::Str(bytes.data(), bytes.size()));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().nul_position(), at);
    EXPECT_EQ(S(r.error().as_bytes()), bytes);  // the copy, without an added byte
  }
  auto e = CString::new_("a\0b"_s);
  EXPECT_EQ(S(vela::format("{}", e.error())), "nul byte found in provided data at position: 1");
  EXPECT_EQ(S(vela::format("{:?}", e.error())), "NulError(1, [97, 0, 98])");

  // The owned-buffer form reuses the vector.
  vela::Vec<u8> v{'o', 'k'};
  auto from_vec = CString::new_(std::move(v));
  ASSERT_TRUE(from_vec.is_ok());
  // The length 3 is spelled out because a std::string made from the bare literal would stop at the
  // NUL.
  EXPECT_EQ(S(from_vec->as_bytes_with_nul()), std::string("ok\0", 3));
}

TEST(CString, TakingBuffersThatShouldEndInNul) {
  auto ok = CString::from_vec_with_nul(vela::Vec<u8>{'a', 'b', 0});
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(S(ok->as_bytes()), "ab");

  // This buffer does end in a NUL, yet the one at 1 comes first and decides the error.
  auto interior = CString::from_vec_with_nul(vela::Vec<u8>{'a', 0, 'b', 0});
  ASSERT_TRUE(interior.is_err());
  EXPECT_EQ(S(vela::format("{}", interior.error())),
            "data provided contains an interior nul byte at pos 1");
  EXPECT_EQ(S(vela::format("{:?}", interior.error())),
            "FromVecWithNulError { error_kind: InteriorNul(1), bytes: [97, 0, 98, 0] }");
  auto unterminated = CString::from_vec_with_nul(vela::Vec<u8>{'a'});
  EXPECT_EQ(S(vela::format("{}", unterminated.error())), "data provided is not nul terminated");
  EXPECT_EQ(S(std::move(unterminated.error()).into_bytes().as_slice()), "a");

  // The borrowed CStr keeps the same rule but words it differently: "at byte position 1" where the
  // owned form says "at pos 1". The _s literals count only the NULs written out, so "ab"_s is
  // unterminated.
  struct {
    vela::Str bytes;
    const char* result;  // the CStr's bytes, or the error's Display
  } cases[] = {
      {"ab\0"_s, "ab"},
      {"\0"_s, ""},
      {"a\0b\0"_s, "data provided contains an interior nul byte at byte position 1"},
      {"ab"_s, "data provided is not nul terminated"},
      {""_s, "data provided is not nul terminated"},
  };
  for (const auto& c : cases) {
    auto r = CStr::from_bytes_with_nul(B(c.bytes));
    EXPECT_EQ(r.is_ok() ? S(r->to_bytes()) : S(vela::format("{}", r.error())), c.result);
  }
  EXPECT_EQ(S(vela::format("{:?}", CStr::from_bytes_with_nul(B("a\0b\0"_s)).error())),
            "InteriorNul { position: 1 }");

  // Unlike from_bytes_with_nul, this form accepts bytes after the first NUL and leaves them out.
  auto until = CStr::from_bytes_until_nul(B("ab\0cd\0"_s));
  ASSERT_TRUE(until.is_ok());
  EXPECT_EQ(S(until->to_bytes_with_nul()), std::string("ab\0", 3));
  auto none = CStr::from_bytes_until_nul(B("abc"_s));
  EXPECT_EQ(S(vela::format("{}|{:?}", none.error(), none.error())),
            "data provided does not contain a nul|FromBytesUntilNulError(())");
}

TEST(CString, ConversionsOut) {
  auto s = CString::new_("caf\xC3\xA9"_s).unwrap();
  // Cloned now because into_string consumes s; the copy serves the raw pointer steps below.
  CString copy = s.clone();
  auto text = std::move(s).into_string();
  ASSERT_TRUE(text.is_ok());
  EXPECT_EQ(S(text->as_str()), "caf\xC3\xA9");

  // 0xFF cannot occur in UTF-8, so one byte is valid and the bad sequence is one byte long.
  auto bad = CString::new_("a\xFF"_s).unwrap();
  auto err = std::move(bad).into_string();
  ASSERT_TRUE(err.is_err());
  EXPECT_EQ(S(vela::format("{}", err.error())), "C string contained non-utf8 bytes");
  EXPECT_EQ(S(vela::format("{:?}", err.error())),
            "IntoStringError { inner: \"a\\xff\", error: Utf8Error { valid_up_to: 1, "
            "error_len: Some(1) } }");
  CString back = std::move(err.error()).into_cstring();
  EXPECT_EQ(S(back.as_bytes()), "a\xFF");
  // EF BF BD is U+FFFD in UTF-8, put in place of the single bad byte.
  EXPECT_EQ(S(vela::alloc::ffi::c_str::to_string_lossy(back).as_str()), "a\xEF\xBF\xBD");

  // Through a raw pointer and back; the length is found again from the NUL.
  char* raw = std::move(copy).into_raw();
  EXPECT_EQ(std::strcmp(raw, "caf\xC3\xA9"), 0);
  // Ownership returns to a CString here, so the buffer is freed through it and raw must not be
  // freed separately.
  CString again = CString::from_raw(raw);
  EXPECT_EQ(S(again.as_bytes()), "caf\xC3\xA9");

  auto boxed = std::move(again).into_boxed_c_str();
  EXPECT_EQ(S((*boxed).to_bytes()), "caf\xC3\xA9");
  EXPECT_EQ(S(std::move(boxed).into_c_string().as_bytes()), "caf\xC3\xA9");
  EXPECT_EQ(S(CString::from(CStr::from_ptr("xy")).as_bytes()), "xy");
  EXPECT_EQ(S(std::move(CString::new_("ab"_s).value()).into_bytes().as_slice()), "ab");
}

TEST(CStr, DebugEscapesAndOrder) {
  // The single quote is escaped too, although the output stands in double quotes, and 0x7F is
  // shown in hex like 0xFF.
  auto s = CStr::from_bytes_with_nul(B("a\xFF\n\"'\\z\x7F\0"_s)).unwrap();
  EXPECT_EQ(S(vela::format("{:?}", s)), "\"a\\xff\\n\\\"\\'\\\\z\\x7f\"");
  EXPECT_TRUE(s.to_str().is_err());
  EXPECT_EQ(S(*CStr::from_ptr("ok").to_str()), "ok");
  // A prefix sorts before the longer string; in the next line the first differing byte, c against
  // d, decides.
  EXPECT_LT(CStr::from_ptr("ab"), CStr::from_ptr("abc"));
  EXPECT_LT(CStr::from_ptr("abc"), CStr::from_ptr("abd"));
  EXPECT_EQ(CStr::from_ptr("abc"), CStr::from_ptr("abc"));
  EXPECT_TRUE(CStr().is_empty());
}

}  // namespace
