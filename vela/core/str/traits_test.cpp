/*
 * Pins the exact wording of panics and errors raised by text slicing, character encoding and UTF-8
 * validation. Calls expected to panic run inside catch_unwind, and the message is taken from the
 * payload and compared as a std::string. Validation errors do not panic; they come back in a
 * Result and are formatted directly. Some successful calls are checked alongside, so that the
 * failure cases have a working counterpart.
 */
#include "vela/core/str/traits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vela/core/str/encode_raw.h"
#include "vela/core/str/error.h"
#include "vela/core/str/validations.h"
#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"

namespace {

using vela::Str;

// Runs f and returns its panic message. The two fixed texts in angle brackets keep a missing panic
// or an unexpected payload type distinguishable from a real message.
template <class F>
std::string panic_message(F f) {
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "<no panic>";
  auto& payload = r.error();
  // The payload may hold an owned String or a borrowed Str, so both types are tried. The text is
  // copied out because the payload lives in r, which ends with this function.
  if (auto* s = payload.template downcast_ref<vela::String>())
    return std::string(s->data(), s->len());
  if (auto* s = payload.template downcast_ref<vela::Str>()) return std::string(s->data(), s->len());
  return "<other payload>";
}

std::string slice_panic(Str s, size_t begin, size_t end) {
  return panic_message([=] { (void)vela::core::str::index(s, begin, end); });
}

TEST(StrSlicing, FailureMessages) {
  // Six bytes: h at 0, the two-byte é at 1 and 2, then l, l, o. The boundaries are therefore 0, 1,
  // 3, 4, 5 and 6.
  Str hello = "h\xC3\xA9llo";
  EXPECT_EQ(slice_panic(hello, 0, 2),
            "byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3) of "
            "`h\xC3\xA9llo`");
  // end is a valid boundary here, so the report must name begin.
  EXPECT_EQ(slice_panic(hello, 2, 3),
            "byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3) of "
            "`h\xC3\xA9llo`");
  EXPECT_EQ(slice_panic(hello, 4, 2), "begin <= end (4 <= 2) when slicing `h\xC3\xA9llo`");
  EXPECT_EQ(slice_panic(hello, 0, 7), "byte index 7 is out of bounds of `h\xC3\xA9llo`");
  // This range is both reversed and out of bounds; the bounds message takes precedence.
  EXPECT_EQ(slice_panic(hello, 9, 1), "byte index 9 is out of bounds of `h\xC3\xA9llo`");
  std::string long_text(300, 'a');
  EXPECT_EQ(slice_panic(Str(long_text.data(), long_text.size()), 0, 400),
            "byte index 400 is out of bounds of `" + std::string(256, 'a') + "`[...]");
  // The cut moves back to the start of a character that straddles byte 256.
  std::string straddle(255, 'b');
  // The three-byte character fills bytes 255 to 257, so the limit of 256 falls inside it and the
  // cut drops back to 255.
  straddle +=
      "\xE2\x82\xAC"
      "tail";
  EXPECT_EQ(slice_panic(Str(straddle.data(), straddle.size()), 0, 1000),
            "byte index 1000 is out of bounds of `" + std::string(255, 'b') + "`[...]");
  EXPECT_EQ(vela::core::str::index(hello, 1, 3), Str("\xC3\xA9"));
  // The overflow is caught before the text's length is looked at, so even a three-byte text gives
  // this message rather than an out of bounds one.
  EXPECT_EQ(panic_message([] { (void)vela::core::str::index_inclusive("abc", 0, ~size_t{0}); }),
            "attempted to index str up to maximum usize");
}

TEST(StrSlicing, EncodeIntoShortBuffers) {
  using vela::core::char_::methods::encode_utf16_raw;
  using vela::core::char_::methods::encode_utf8_raw;
  vela::u8 buf[4];
  auto e = encode_utf8_raw(0x20AC, vela::MutSlice<vela::u8>(buf));
  ASSERT_EQ(e.len(), 3u);
  EXPECT_EQ(buf[0], 0xE2);
  EXPECT_EQ(buf[2], 0xAC);
  vela::u16 units[2];
  // Above U+FFFF a surrogate pair is needed: 0x1F600 - 0x10000 is 0xF600, whose upper ten bits
  // 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
  auto u = encode_utf16_raw(0x1F600, vela::MutSlice<vela::u16>(units));
  ASSERT_EQ(u.len(), 2u);
  EXPECT_EQ(units[0], 0xD83D);
  EXPECT_EQ(units[1], 0xDE00);
  EXPECT_EQ(panic_message([] {
              vela::u8 b[2];
              encode_utf8_raw(0x20AC, vela::MutSlice<vela::u8>(b));
            }),
            "encode_utf8: need 3 bytes to encode U+20AC but buffer has just 2");
  EXPECT_EQ(panic_message([] {
              vela::u8 b[1];
              encode_utf8_raw(0xE9, vela::MutSlice<vela::u8>(b));
            }),
            "encode_utf8: need 2 bytes to encode U+00E9 but buffer has just 1");
  EXPECT_EQ(panic_message([] {
              vela::u16 b[1];
              encode_utf16_raw(0x1F600, vela::MutSlice<vela::u16>(b));
            }),
            "encode_utf16: need 2 bytes to encode U+1F600 but buffer has just 1");
}

TEST(StrSlicing, Utf8ErrorTexts) {
  // A form of "?" selects the {:?} output; other values select {}.
  auto text = [](std::vector<vela::u8> bytes, const char* form) {
    auto r = vela::core::str::from_utf8(vela::Slice<vela::u8>(bytes.data(), bytes.size()));
    auto s =
        std::string(form) == "?" ? vela::format("{:?}", r.error()) : vela::format("{}", r.error());
    return std::string(s.data(), s.len());
  };
  EXPECT_EQ(text({0xE2, 0x82}, ""), "incomplete utf-8 byte sequence from index 0");
  // F0 announces four bytes, and 9F and 98 are acceptable, but 0x41 is not a continuation byte.
  // The error covers the 3 bytes before it and starts after the leading 0x61.
  EXPECT_EQ(text({0x61, 0xF0, 0x9F, 0x98, 0x41}, ""),
            "invalid utf-8 sequence of 3 bytes from index 1");
  EXPECT_EQ(text({0x61, 0xE2, 0x28}, "?"), "Utf8Error { valid_up_to: 1, error_len: Some(1) }");
  EXPECT_EQ(text({0xE2, 0x82}, "?"), "Utf8Error { valid_up_to: 0, error_len: None }");
}

}  // namespace
