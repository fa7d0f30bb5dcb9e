#include "vela/core/slice/memchr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using vela::Slice;
using vela::u8;
using vela::core::slice::memchr::memchr;
using vela::core::slice::memchr::memchr_aligned;
using vela::core::slice::memchr::memrchr;

// Every length up to 80, every start alignment 0-7 and every position of the byte sought
// (and its absence), with decoys of neighbouring values that trip a sloppy zero-byte test.
TEST(Memchr, FirstAndLastAtEveryLengthAlignmentAndPosition) {
  alignas(8) u8 buf[96];
  for (size_t align = 0; align < 8; ++align) {
    for (size_t len = 0; len <= 80; ++len) {
      for (size_t pos = 0; pos <= len; ++pos) {
        std::memset(buf, 0, sizeof buf);
        u8* p = buf + align;
        for (size_t i = 0; i < len; ++i) p[i] = static_cast<u8>(0x40 + (i % 2) * 0x42);
        Slice<u8> s(p, len);
        const bool present = pos < len;
        if (present) p[pos] = 0x41;
        auto first = memchr(0x41, s), aligned = memchr_aligned(0x41, s), last = memrchr(0x41, s);
        ASSERT_EQ(first.is_some(), present);
        ASSERT_EQ(aligned.is_some(), present);
        ASSERT_EQ(last.is_some(), present);
        if (!present) continue;
        ASSERT_EQ(*first, pos);
        ASSERT_EQ(*aligned, pos);
        ASSERT_EQ(*last, pos);
        // A second occurrence further on: first and last now differ.
        if (pos + 3 < len) {
          p[pos + 3] = 0x41;
          ASSERT_EQ(*memchr_aligned(0x41, s), pos);
          ASSERT_EQ(*memrchr(0x41, s), pos + 3);
        }
      }
    }
  }
}

TEST(Memchr, HighBytes) {
  std::vector<u8> v(100, 0xFF);
  v[70] = 0x80;
  EXPECT_EQ(*memchr(0x80, Slice<u8>(v.data(), v.size())), 70u);
  EXPECT_EQ(*memrchr(0xFF, Slice<u8>(v.data(), v.size())), 99u);
  EXPECT_TRUE(memchr(0x7F, Slice<u8>(v.data(), v.size())).is_none());
  EXPECT_TRUE(memrchr(0x00, Slice<u8>()).is_none());
}

}  // namespace
