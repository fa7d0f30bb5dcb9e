/*
 * Compares UTF-8 validation, lossy decoding and character counting with simpler computations of
 * the same answers. Validation inputs are mostly copied to a chosen offset from an 8-byte
 * boundary, because the validator switches between byte, word and vector steps according to length
 * and alignment. expect_matches_reference then checks the result, the error details and the lossy
 * text against utf8_reference. Inputs range from hand-written edge cases through systematic
 * truncation and corruption to random bytes from a fixed seed, so a failure can be repeated.
 */
#include "vela/core/str/validations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzz/utf8_reference.h"
#include "vela/core/str/count.h"
#include "vela/core/str/lossy.h"

namespace {

using vela::Slice;
using vela::u8;
using vela::core::str::from_utf8;

using Bytes = std::vector<u8>;

// A copy of `v` that starts `align` bytes past an 8-byte boundary.
class Aligned {
 public:
  // Padding reaches 7 bytes to find the boundary plus align, so the 16 spare bytes suffice for an
  // align up to 7. With a base 3 past a boundary and align 2, the pad is 5 + 2 = 7.
  Aligned(const Bytes& v, size_t align) : storage_(v.size() + 16) {
    auto base = reinterpret_cast<uintptr_t>(storage_.data());
    size_t pad = ((8 - base % 8) % 8) + align;
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!v.empty()) std::memcpy(storage_.data() + pad, v.data(), v.size());
    slice_ = Slice<u8>(storage_.data() + pad, v.size());
  }
  Slice<u8> slice() const { return slice_; }

 private:
  Bytes storage_;
  // Views storage_, so the Aligned object has to outlive every use of the slice.
  Slice<u8> slice_;
};

std::string lossy_of(Slice<u8> v) {
  std::string out;
  vela::core::str::Utf8Chunks chunks(v);
  for (auto chunk : chunks) {
    out.append(chunk.valid().data(), chunk.valid().len());
    // One U+FFFD stands for a whole invalid part, however many bytes it has. A chunk with no
    // invalid part adds none.
    if (!chunk.invalid().is_empty()) out += "\xEF\xBF\xBD";
  }
  return out;
}

// Validation and lossy decoding of `v` at `align` agree with the reference decoder.
void expect_matches_reference(const Bytes& v, size_t align) {
  Aligned a(v, align);
  auto got = from_utf8(a.slice());
  auto want = utf8_reference::validate(v);
  // A failed ASSERT leaves only this function, not the test that called it, which is why the long
  // loops below check HasFailure.
  ASSERT_EQ(got.is_ok(), !want.has_value()) << "align " << align << " len " << v.size();
  if (want) {
    EXPECT_EQ(got.error().valid_up_to(), want->valid_up_to) << "align " << align;
    auto len = got.error().error_len();
    EXPECT_EQ(len.is_some(), want->error_len.has_value()) << "align " << align;
    // The EXPECT above does not stop on a mismatch, so both sides are tested before they are
    // dereferenced.
    if (len.is_some() && want->error_len) {
      EXPECT_EQ(*len, *want->error_len);
    }
  } else {
    // On success the text must view the bytes passed in, not a copy.
    EXPECT_EQ(got.value().data(), reinterpret_cast<const char*>(a.slice().data()));
  }
  EXPECT_EQ(lossy_of(a.slice()), utf8_reference::lossy(v)) << "align " << align;
}

struct EdgeCase {
  Bytes input;
  size_t valid_up_to;
  int error_len;  // 0: the input ended inside a sequence
};

TEST(Utf8Validation, EdgeCases) {
  // An error length counts the bytes accepted before the offending one, and is at least 1. In E2
  // 82 41 the first two fit, so it is 2; in ED A0 80 the second byte is already outside the range
  // allowed after ED, so it is 1.
  const EdgeCase cases[] = {
      {{0xE2, 0x82}, 0, 0},
      {{0x61, 0xE2, 0x28, 0xA1}, 1, 1},
      {{0x61, 0xF0, 0x9F, 0x98, 0x41}, 1, 3},
      {{0xED, 0xA0, 0x80}, 0, 1},        // surrogate
      {{0xC0, 0x80}, 0, 1},              // overlong
      {{0xF4, 0x90, 0x80, 0x80}, 0, 1},  // above U+10FFFF
      {{0xE0, 0x80, 0x80}, 0, 1},
      {{0xF5}, 0, 1},
      {{0x80}, 0, 1},
      {{0xF0, 0x9F, 0x98}, 0, 0},
      {{0xE2, 0x82, 0x41}, 0, 2},
  };
  for (const auto& c : cases) {
    auto r = from_utf8(Slice<u8>(c.input.data(), c.input.size()));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().valid_up_to(), c.valid_up_to);
    if (c.error_len == 0) {
      EXPECT_TRUE(r.error().error_len().is_none());
    } else {
      ASSERT_TRUE(r.error().error_len().is_some());
      EXPECT_EQ(*r.error().error_len(), c.error_len);
    }
  }
  // Characters at the edges of the accepted ranges: U+0000, U+007F, U+0080, U+07FF, U+0800,
  // U+D7FF, U+E000, U+10000 and U+10FFFF.
  const Bytes valid = {0x00, 0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xED, 0x9F, 0xBF,
                       0xEE, 0x80, 0x80, 0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF};
  EXPECT_TRUE(from_utf8(Slice<u8>(valid.data(), valid.size())).is_ok());
  EXPECT_TRUE(from_utf8(Slice<u8>()).is_ok());
}

TEST(Utf8Validation, AsciiRunThenInvalidAtEveryAlignment) {
  // 64 ASCII bytes are enough to get past the 16-byte run that starts the word loop.
  Bytes v(64, 'a');
  v.push_back(0xFF);
  for (size_t align = 0; align < 8; ++align) {
    Aligned a(v, align);
    auto r = from_utf8(a.slice());
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().valid_up_to(), 64u) << align;
  }
  // A non-ASCII byte at every position of a long ASCII run is found wherever the word loop
  // happens to be.
  for (size_t pos = 0; pos < 80; ++pos) {
    Bytes w(80, 'x');
    // A continuation byte with no lead byte, so the error should be at pos with length 1.
    w[pos] = 0x80;
    for (size_t align = 0; align < 8; ++align) expect_matches_reference(w, align);
  }
}

// Valid texts mixing ASCII runs with sequences of every length, at several offsets.
std::vector<Bytes> multibyte_samples() {
  // Some literals are split because a hex escape takes in all the hex digits after it: "\xAC"
  // directly followed by "100" would be read as one escape.
  const std::vector<std::string> texts = {
      "h\xC3\xA9llo w\xC3\xB6rld",
      "\xE2\x82\xAC"
      "100 \xF0\x9F\x98\x80!",
      "abcdefghijklmnopqrstuvwxyz\xED\x9F\xBF"
      "0123456789abcdef\xF4\x8F\xBF\xBF",
      "\xF0\x90\x80\x80\xE0\xA0\x80\xC2\x80"
      "zzzzzzzzzzzzzzzzzzzzz\xEF\xBF\xBF",
  };
  std::vector<Bytes> out;
  for (const auto& t : texts) out.emplace_back(t.begin(), t.end());
  return out;
}

TEST(Utf8Validation, EveryTruncationAndOneByteCorruptionMatchesReference) {
  for (const Bytes& text : multibyte_samples()) {
    for (size_t align = 0; align < 8; ++align) {
      // The cuts run from the empty input to the whole text, so both valid prefixes and sequences
      // broken off at the end occur.
      for (size_t cut = 0; cut <= text.size(); ++cut)
        expect_matches_reference(Bytes(text.begin(), text.begin() + cut), align);
      for (size_t pos = 0; pos < text.size(); ++pos) {
        // All 256 values are tried, including the original byte, so some of the inputs stay valid.
        for (int b = 0; b < 256; ++b) {
          Bytes corrupt = text;
          corrupt[pos] = static_cast<u8>(b);
          expect_matches_reference(corrupt, align);
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(Utf8Validation, RandomBytesMatchReference) {
  std::mt19937_64 rng(7);
  // Bytes drawn mostly from the ones that decide UTF-8 structure.
  const u8 interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                            0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                            0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 4000; ++round) {
    // The first 3000 rounds stay below 24 bytes; the remaining 1000 go up to 199 to reach the
    // block steps.
    size_t len = rng() % (round < 3000 ? 24 : 200);
    Bytes v(len);
    for (auto& b : v) {
      unsigned pick = rng() % 4;
      // About a quarter of the bytes are uniform, a quarter 'a' and half structural. Uniform bytes
      // alone would seldom form long valid sequences.
      b = pick == 0   ? static_cast<u8>(rng())
          : pick == 1 ? 'a'
                      : interesting[rng() % sizeof interesting];
    }
    expect_matches_reference(v, rng() % 8);
    if (HasFailure()) return;
  }
}

TEST(Utf8CharCount, MatchesBytewiseCountAtEveryLengthAndAlignment) {
  std::mt19937_64 rng(3);
  std::string text;
  const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  while (text.size() < 192 * 8 * 2 + 64) text += pieces[rng() % 4];
  // The 8 extra bytes leave room to shift the text by up to 7.
  std::vector<char> buf(text.size() + 8);
  for (size_t align = 0; align < 8; ++align) {
    std::memcpy(buf.data() + align, text.data(), text.size());
    for (size_t len : {0ul, 1ul, 7ul, 31ul, 32ul, 33ul, 100ul, 192ul * 8, 192ul * 8 + 5,
                       192ul * 8 * 2 + 17, text.size()}) {
      size_t want = 0;
      // Counts the bytes that are not continuation bytes. A length may cut through a character,
      // and its lead byte still counts: E2 alone adds 1.
      for (size_t i = 0; i < len; ++i) want += (static_cast<u8>(buf[align + i]) & 0xC0) != 0x80;
      EXPECT_EQ(vela::core::str::count::count_chars(vela::Str(buf.data() + align, len)), want)
          << "len " << len << " align " << align;
    }
  }
}

}  // namespace
