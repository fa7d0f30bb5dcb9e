/*
 * Checks decoding from UTF-8 and UTF-16, replacement and searching against literal expected bytes.
 * The same malformed input goes through the strict and the lossy forms, so that both are held to
 * one idea of what is invalid. Buffer addresses are compared where a result must reuse its input
 * rather than copy it. Results pass through S, which turns them into std::string for gtest to
 * compare and print.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vela/alloc/string/from_utf16.h"
#include "vela/alloc/string/from_utf8.h"
#include "vela/alloc/string/replace.h"
#include "vela/core/str/decode_utf16.h"
#include "vela/core/str/search.h"
#include "vela/format.h"

namespace {

using vela::Slice;
using vela::Str;
using vela::u16;
using vela::u8;
using namespace vela::alloc::string;

std::string S(Str s) {
  return std::string(s.data(), s.len());
}

vela::Vec<u8> bytes_of(std::initializer_list<u8> b) {
  return vela::Vec<u8>(b);
}

// The number of U+FFFD is the point here. A cut-off but well-started sequence (F0 9F 98) gives
// one. In E0 80 80 the 80 may not follow E0, so each byte counts alone and gives three; ED A0 80,
// an encoded surrogate, does the same.
TEST(StringFromUtf8, LossyEdgeCases) {
  struct Case {
    std::vector<u8> in;
    const char* out;
  } cases[] = {
      {{0x61, 0xFF, 0x62},
       "a\xEF\xBF\xBD"
       "b"},
      {{0xF0, 0x9F, 0x98}, "\xEF\xBF\xBD"},
      {{0xE0, 0x80, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {{0xF0, 0x9F, 0x98, 0x41},
       "\xEF\xBF\xBD"
       "A"},
      {{0xC0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {{0xED, 0xA0, 0x80, 0x7A}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
  };
  // Each input must hold something invalid, since the loop expects an owned result and a strict
  // error.
  for (const auto& c : cases) {
    auto cow = from_utf8_lossy(Slice<u8>(c.in.data(), c.in.size()));
    EXPECT_TRUE(cow.is_owned());
    EXPECT_EQ(S(cow), c.out);
    // The owned form and into_utf8_lossy agree.
    EXPECT_EQ(
        S(from_utf8_lossy_owned(vela::Vec<u8>::from_slice(Slice<u8>(c.in.data(), c.in.size())))),
        c.out);
    // A fresh copy each time, because from_utf8 takes over the vector it is given.
    auto strict = from_utf8(vela::Vec<u8>::from_slice(Slice<u8>(c.in.data(), c.in.size())));
    ASSERT_TRUE(strict.is_err());
    EXPECT_EQ(S(std::move(strict.error()).into_utf8_lossy()), c.out);
  }
}

TEST(StringFromUtf8, ValidInputIsNotCopied) {
  const char* text = "h\xC3\xA9llo";
  // Six bytes for five characters: the é takes two.
  Slice<u8> in(reinterpret_cast<const u8*>(text), 6);
  auto cow = from_utf8_lossy(in);
  ASSERT_TRUE(cow.is_borrowed());
  // The same address, not just equal text, shows that nothing was copied.
  EXPECT_EQ(cow.as_str().data(), text);
  EXPECT_TRUE(from_utf8_lossy(Slice<u8>()).is_borrowed());
  auto v = bytes_of({'o', 'k'});
  // Noted before the move, after which `v` no longer holds the buffer.
  const u8* buffer = v.data();
  String s = from_utf8_lossy_owned(std::move(v));
  EXPECT_EQ(reinterpret_cast<const u8*>(s.data()), buffer);
  auto r = from_utf8(bytes_of({'h', 'i'}));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(S(r.value()), "hi");
}

TEST(StringFromUtf8, ErrorKeepsTheBytes) {
  // F0 9F 98 starts a four-byte sequence that 0x41 breaks off, so the valid part ends at 1 and the
  // error is 3 bytes long.
  auto r = from_utf8(bytes_of({0x61, 0xF0, 0x9F, 0x98, 0x41}));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().as_bytes().len(), 5u);
  EXPECT_EQ(r.error().utf8_error().valid_up_to(), 1u);
  EXPECT_EQ(S(vela::format("{}", r.error())), "invalid utf-8 sequence of 3 bytes from index 1");
  EXPECT_EQ(S(vela::format("{:?}", r.error())),
            "FromUtf8Error { bytes: [97, 240, 159, 152, 65], error: Utf8Error { valid_up_to: 1, "
            "error_len: Some(3) } }");
  // Comes last, as it moves the bytes out of the error that the checks above read.
  vela::Vec<u8> back = std::move(r.error()).into_bytes();
  EXPECT_EQ(back.len(), 5u);
}

TEST(StringFromUtf16, StrictLossyAndByteOrders) {
  // A pair: 0x10000 + (0x3D << 10) + 0x200 is U+1F600.
  const u16 smile[] = {0xD83D, 0xDE00};
  auto r = from_utf16(Slice<u16>(smile));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(S(r.value()), "\xF0\x9F\x98\x80");
  const u16 lone_low[] = {0xDE00};
  EXPECT_TRUE(from_utf16(Slice<u16>(lone_low)).is_err());
  // Two unpaired high surrogates: one before an ordinary unit, one at the very end.
  const u16 high_then_a[] = {0x61, 0xD83D, 0x62, 0xD83D};
  EXPECT_TRUE(from_utf16(Slice<u16>(high_then_a)).is_err());
  EXPECT_EQ(S(from_utf16_lossy(Slice<u16>(high_then_a))),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  // One whole unit, 0x0061, and a stray byte: the strict form fails, the lossy one adds U+FFFD.
  const u8 le[] = {0x61, 0x00, 0x62};
  EXPECT_TRUE(from_utf16le(Slice<u8>(le)).is_err());
  EXPECT_EQ(S(from_utf16le_lossy(Slice<u8>(le))), "a\xEF\xBF\xBD");
  const u8 be[] = {0x00, 0x61, 0xD8, 0x3D, 0xDE, 0x00};
  EXPECT_EQ(S(from_utf16be(Slice<u8>(be)).value()), "a\xF0\x9F\x98\x80");
  // 0xD83D and then 'a', which must survive the replacement before it.
  const u8 high_then_a_le[] = {0x3D, 0xD8, 0x61, 0x00};
  EXPECT_EQ(S(from_utf16le_lossy(Slice<u8>(high_then_a_le))),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_TRUE(from_utf16le(Slice<u8>(high_then_a_le)).is_err());
  EXPECT_EQ(S(vela::format("{}", FromUtf16Error{})), "invalid utf-16: lone surrogate found");
  EXPECT_EQ(S(vela::format("{:?}", FromUtf16Error{})), "FromUtf16Error(())");
}

TEST(StringFromUtf16, DecodeIterator) {
  // In order: a plain unit, a low surrogate with no high one before it, a pair, and a high
  // surrogate at the end. That makes four items from five units.
  const u16 units[] = {0x61, 0xDE00, 0xD83D, 0xDE00, 0xD800};
  auto it = vela::core::char_::decode::decode_utf16(Slice<u16>(units));
  EXPECT_EQ(it.next()->value(), U'a');
  auto bad = it.next();
  ASSERT_TRUE(bad->is_err());
  EXPECT_EQ(bad->error().unpaired_surrogate(), 0xDE00);
  EXPECT_EQ(S(vela::format("{}", bad->error())), "unpaired surrogate found: de00");
  EXPECT_EQ(it.next()->value(), U'\U0001F600');
  EXPECT_TRUE(it.next()->is_err());
  EXPECT_TRUE(it.next().is_none());
}

TEST(StringText, ReplaceAndOperationsOnString) {
  EXPECT_EQ(S(vela::alloc::str::replace("a-b-c", '-', "+")), "a+b+c");
  EXPECT_EQ(S(vela::alloc::str::replace("abab", "ab", "")), "");
  // An empty pattern matches at every character boundary, both ends included.
  EXPECT_EQ(S(vela::alloc::str::replace("abc", "", "-")), "-a-b-c-");
  EXPECT_EQ(S(vela::alloc::str::replace("h\xC3\xA9h\xC3\xA9", U'\u00E9', "e")), "hehe");
  EXPECT_EQ(S(vela::alloc::str::replacen("aaa", "a", "b", 2)), "bba");
  // With a count of 0 no match is taken and the whole text is copied as the tail.
  EXPECT_EQ(S(vela::alloc::str::replacen("aaa", "a", "b", 0)), "aaa");
  // The predicate matches '1' and '2', which lie below 'a'; the count of 9 exceeds the matches, so
  // the search ends first.
  EXPECT_EQ(S(vela::alloc::str::replacen(
                "x1y2", [](char32_t c) { return c < U'a'; }, "#", 9)),
            "x#y#");
  // A String is searched as its text, and serves as a text pattern.
  String hay = String::from("one two three");
  String needle = String::from("two");
  // A byte offset: "one " takes 4.
  EXPECT_EQ(*vela::core::str::find(hay, needle), 4u);
  EXPECT_TRUE(vela::core::str::contains(hay, needle));
  EXPECT_TRUE(vela::core::str::ends_with(hay, "three"));
}

}  // namespace
