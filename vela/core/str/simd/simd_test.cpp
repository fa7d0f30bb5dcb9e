// Every vectorized implementation the processor can run, chosen through the feature cache,
// against the plain path: UTF-8 validation, lossy decoding and the chunk iterator, character
// counting, byte search and the searches built on it, and the Debug escape scan. Inputs are
// placed at every alignment 0-63 and, for reads past either end, against guard pages.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz/utf8_reference.h"
#include "tests/cpu/forced_features.h"
#include "vela/alloc/string/from_utf8.h"
#include "vela/core/slice/memchr.h"
#include "vela/core/str/count.h"
#include "vela/core/str/debug.h"
#include "vela/core/str/lossy.h"
#include "vela/core/str/search.h"
#include "vela/core/str/split.h"
#include "vela/core/str/validations.h"
#include "vela/format.h"

namespace {

// The feature numbers the level is chosen by are the enumeration's.
using vela::std_detect::detect::arch::x86::Feature;
static_assert(vela::core::str::simd::FEATURE_SSE2 == Feature::sse2);
static_assert(vela::core::str::simd::FEATURE_AVX2 == Feature::avx2);
static_assert(vela::core::str::simd::FEATURE_AVX512F == Feature::avx512f);
static_assert(vela::core::str::simd::FEATURE_AVX512BW == Feature::avx512bw);

using vela::Slice;
using vela::Str;
using vela::u8;
using vela_test::ForcedFeatures;
using vela_test::Implementation;
using Bytes = std::vector<u8>;

Bytes bytes_of(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// A 64-byte aligned block to place inputs at a chosen alignment.
class Placed {
 public:
  Placed() : storage_(4096 + 128) {}
  Slice<u8> at(const Bytes& v, size_t align) {
    if (v.size() + 128 > storage_.size()) storage_.resize(v.size() + 128);
    auto base = reinterpret_cast<uintptr_t>(storage_.data());
    u8* p = storage_.data() + ((64 - base % 64) % 64) + align;
    if (!v.empty()) std::memcpy(p, v.data(), v.size());
    return Slice<u8>(p, v.size());
  }

 private:
  Bytes storage_;
};

// Pages on both sides of the input are inaccessible, so a read past either end faults.
class Guarded {
 public:
  Guarded() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    map_ = static_cast<u8*>(
        mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(map_, MAP_FAILED);
    mprotect(map_, page_, PROT_NONE);
    mprotect(map_ + 3 * page_, page_, PROT_NONE);
  }
  ~Guarded() { munmap(map_, 4 * page_); }
  // The input ending at the guard page after it, or starting at the one before it.
  Slice<u8> at_end(const Bytes& v) { return place(map_ + 3 * page_ - v.size(), v); }
  Slice<u8> at_start(const Bytes& v) { return place(map_ + page_, v); }

 private:
  Slice<u8> place(u8* p, const Bytes& v) {
    if (!v.empty()) std::memcpy(p, v.data(), v.size());
    return Slice<u8>(p, v.size());
  }
  size_t page_;
  u8* map_;
};

// An index, or -1 for none.
long idx(vela::Option<size_t> o) {
  return o.is_some() ? static_cast<long>(*o) : -1;
}

std::string S(vela::Str s) {
  return std::string(s.data(), s.len());
}

// What the UTF-8 routines say about one input.
struct Utf8Outcome {
  bool ok = false;
  size_t valid_up_to = 0;
  int error_len = -1;                             // -1: none (the input ended inside a sequence)
  std::vector<std::pair<size_t, size_t>> chunks;  // valid and invalid lengths
  std::string lossy;
  size_t chars = 0;
  bool operator==(const Utf8Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Utf8Outcome& o) {
  os << (o.ok ? "ok" : "err") << " valid_up_to " << o.valid_up_to << " error_len " << o.error_len
     << " chars " << o.chars << " chunks";
  for (auto [v, i] : o.chunks) os << " " << v << "+" << i;
  return os;
}

Utf8Outcome utf8_outcome(Slice<u8> v) {
  Utf8Outcome o;
  auto r = vela::core::str::from_utf8(v);
  o.ok = r.is_ok();
  if (!o.ok) {
    o.valid_up_to = r.error().valid_up_to();
    if (r.error().error_len().is_some()) o.error_len = *r.error().error_len();
  }
  vela::core::str::Utf8Chunks chunks(v);
  for (auto c = chunks.next(); c.is_some(); c = chunks.next())
    o.chunks.emplace_back(c->valid().len(), c->invalid().len());
  o.lossy = S(vela::alloc::string::from_utf8_lossy(v).as_str());
  o.chars = vela::core::str::count::count_chars(Str::from_utf8_unchecked(v));
  return o;
}

// The outcome of the plain path, checked once against the independent reference decoder.
Utf8Outcome reference_outcome(const Bytes& v) {
  const Implementation scalar = vela_test::runnable_implementations()[0];
  ForcedFeatures forced(scalar);
  Placed placed;
  Utf8Outcome o = utf8_outcome(placed.at(v, 0));
  const auto want = utf8_reference::validate(v);
  EXPECT_EQ(o.ok, !want.has_value());
  if (want) {
    EXPECT_EQ(o.valid_up_to, want->valid_up_to);
    EXPECT_EQ(o.error_len, want->error_len ? *want->error_len : -1);
  }
  EXPECT_EQ(o.lossy, utf8_reference::lossy(v));
  size_t chars = 0;
  for (u8 b : v) chars += (b & 0xC0) != 0x80;
  EXPECT_EQ(o.chars, chars);
  return o;
}

// A text with characters of every width, the edges of each width's range, and ASCII runs of
// several lengths between them.
Bytes mixed_text() {
  const std::string pieces[] = {"plain ascii words ", "\xC3\xA9",         "\x7F",
                                "\xC2\x80",           "\xDF\xBF",         "\xE0\xA0\x80",
                                "\xED\x9F\xBF",       "\xEE\x80\x80",     "\xEF\xBF\xBF",
                                "\xF0\x90\x80\x80",   "\xF4\x8F\xBF\xBF", "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80",   "\xCE\xB1\xCE\xB2", "\xE6\x97\xA5",
                                "0123456789abcdef"};
  std::string s;
  std::mt19937 rng(7);
  while (s.size() < 230) s += pieces[rng() % std::size(pieces)];
  return bytes_of(s);
}

class EveryImplementation : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override { forced_.emplace(GetParam()); }
  void TearDown() override { forced_.reset(); }

  // `v` gives the same outcome as on the plain path, wherever it sits.
  void expect_utf8_as_plain(const Bytes& v, const Utf8Outcome& want,
                            std::initializer_list<size_t> aligns) {
    for (size_t a : aligns) ASSERT_EQ(utf8_outcome(placed_.at(v, a)), want) << "align " << a;
  }
  void expect_utf8_as_plain(const Bytes& v, const Utf8Outcome& want) {
    for (size_t a = 0; a < 64; ++a)
      ASSERT_EQ(utf8_outcome(placed_.at(v, a)), want) << "align " << a;
  }

  std::optional<ForcedFeatures> forced_;
  Placed placed_;
};

TEST_P(EveryImplementation, ChoosesItsLevelThroughTheCache) {
  EXPECT_EQ(vela::core::str::simd::level(), GetParam().level);
}

TEST_P(EveryImplementation, Utf8EveryTruncationAtEveryAlignment) {
  const Bytes text = mixed_text();
  for (size_t n = 0; n <= text.size(); ++n) {
    for (const Bytes& v :
         {Bytes(text.begin(), text.begin() + n), Bytes(text.begin() + n, text.end())})
      expect_utf8_as_plain(v, reference_outcome(v));
  }
}

TEST_P(EveryImplementation, Utf8EveryOneByteCorruptionAtEveryAlignment) {
  const Bytes text = mixed_text();
  const u8 values[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                       0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFF};
  for (size_t pos = 0; pos < text.size(); ++pos) {
    for (u8 b : values) {
      if (text[pos] == b) continue;
      Bytes v = text;
      v[pos] = b;
      expect_utf8_as_plain(v, reference_outcome(v));
    }
  }
}

// Broken and cut-short sequences placed across the edges of 16-, 32- and 64-byte blocks, in
// ASCII (where whole steps are skipped) and in two-byte text (where every block is checked).
TEST_P(EveryImplementation, Utf8ErrorsAtBlockBoundaries) {
  const std::string bad[] = {"\x80",
                             "\xBF\xBF",
                             "\xC0\x80",
                             "\xC2",
                             "\xE2\x82",
                             "\xE0\x9F\xBF",
                             "\xED\xA0\x80",
                             "\xF0\x9F\x98",
                             "\xF0\x8F\xBF\xBF",
                             "\xF4\x90\x80\x80",
                             "\xF5\x80",
                             "\xFF",
                             "\xE2\x82\xAC",
                             "\xF0\x9F\x98\x80"};  // the last two are valid
  for (const char* background : {"a", "\xC3\xA9"}) {
    std::string base;
    while (base.size() < 200) base += background;
    for (size_t boundary : {16, 32, 48, 64, 128, 192}) {
      for (int d = -4; d <= 4; ++d) {
        for (const std::string& s : bad) {
          Bytes v = bytes_of(base);
          const size_t at = boundary + d;
          std::memcpy(v.data() + at, s.data(), s.size());
          expect_utf8_as_plain(v, reference_outcome(v), {0, 1, 15, 32, 63});
          // The same sequence as the very end of the input.
          v.resize(at + s.size());
          expect_utf8_as_plain(v, reference_outcome(v), {0, 3, 17, 63});
        }
      }
    }
  }
}

TEST_P(EveryImplementation, Utf8RandomInput) {
  std::mt19937_64 rng(11);
  const std::string chars[] = {"a",           " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                               "\xED\x9F\xBF"};
  for (int round = 0; round < 3000; ++round) {
    Bytes v;
    const size_t len = rng() % 400;
    const int noise = static_cast<int>(rng() % 4);  // 0: valid text; more: more random bytes
    while (v.size() < len) {
      if (noise > 0 && rng() % (200 / noise) == 0) {
        v.push_back(static_cast<u8>(rng()));
      } else {
        const std::string& c = chars[rng() % std::size(chars)];
        v.insert(v.end(), c.begin(), c.end());
      }
    }
    expect_utf8_as_plain(v, reference_outcome(v), {static_cast<size_t>(rng() % 64)});
  }
}

TEST_P(EveryImplementation, Utf8LongInputs) {
  Bytes text;
  while (text.size() < 200000) {
    const Bytes m = mixed_text();
    text.insert(text.end(), m.begin(), m.end());
  }
  expect_utf8_as_plain(text, reference_outcome(text), {0, 5});
  for (size_t from_end : {1, 2, 3, 64, 65, 1000}) {
    Bytes v = text;
    v[v.size() - from_end] = 0xFF;
    expect_utf8_as_plain(v, reference_outcome(v), {0, 9});
  }
  // Counting sums its byte counters before they can wrap: a long run of continuation bytes
  // counts no character.
  const Bytes conts(100000, 0x80);
  EXPECT_EQ(vela::core::str::count::count_chars(Str::from_utf8_unchecked(placed_.at(conts, 0))),
            0u);
}

// First and last occurrence at every length, start alignment and position, beside decoys of
// neighbouring values.
TEST_P(EveryImplementation, ByteSearchAtEveryLengthAlignmentAndPosition) {
  using vela::core::slice::memchr::memchr;
  using vela::core::slice::memchr::memrchr;
  for (size_t len = 0; len <= 280; ++len) {
    Bytes v(len);
    for (size_t i = 0; i < len; ++i)
      v[i] = static_cast<u8>(i % 3 == 0 ? 0x40 : i % 3 == 1 ? 0x42 : 0xC1);
    for (size_t align = 0; align < 64; ++align) {
      Slice<u8> s = placed_.at(v, align);
      u8* p = const_cast<u8*>(s.data());
      ASSERT_EQ(idx(memchr(0x41, s)), -1) << len << " " << align;
      ASSERT_EQ(idx(memrchr(0x41, s)), -1) << len << " " << align;
      for (size_t pos = 0; pos < len; ++pos) {
        const u8 old = p[pos];
        p[pos] = 0x41;
        ASSERT_EQ(idx(memchr(0x41, s)), long(pos)) << len << " " << align;
        ASSERT_EQ(idx(memrchr(0x41, s)), long(pos)) << len << " " << align;
        p[pos] = old;
      }
      if (len >= 2) {
        // Two occurrences, as far apart as the input allows.
        p[0] = p[len - 1] = 0xC1;
        ASSERT_EQ(idx(memchr(0xC1, s)), 0);
        ASSERT_EQ(idx(memrchr(0xC1, s)), long(len - 1));
      }
    }
  }
  const Bytes high(300, 0xFF);
  EXPECT_EQ(idx(memchr(0xFF, Slice<u8>(high.data(), high.size()))), 0);
  EXPECT_EQ(idx(memrchr(0xFF, Slice<u8>(high.data(), high.size()))), 299);
  EXPECT_EQ(idx(memchr(0x00, Slice<u8>(high.data(), high.size()))), -1);
}

// Character search and splitting, forward and backward, against a naive walk over the
// characters of the text.
TEST_P(EveryImplementation, CharSearchAndSplit) {
  const Bytes text = mixed_text();
  const char32_t needles[] = {U'a', U' ', U'\u00E9', U'\u20AC', U'\U0001F600', U'\U0010FFFF', U'z'};
  for (size_t align = 0; align < 64; ++align) {
    const Str hay = Str::from_utf8_unchecked(placed_.at(text, align));
    for (char32_t c : needles) {
      u8 enc[4];
      const size_t n = vela::core::str::validations::encode_utf8(c, enc);
      std::vector<size_t> want;
      for (size_t i = 0; i + n <= hay.len(); ++i)
        if (std::memcmp(hay.data() + i, enc, n) == 0) want.push_back(i);
      std::vector<size_t> forward, backward;
      vela::core::str::pattern::CharSearcher f(hay, c), b(hay, c);
      for (auto m = f.next_match(); m.is_some(); m = f.next_match()) forward.push_back(m->start);
      for (auto m = b.next_match_back(); m.is_some(); m = b.next_match_back())
        backward.insert(backward.begin(), m->start);
      ASSERT_EQ(forward, want) << align;
      ASSERT_EQ(backward, want) << align;
      std::vector<std::string> pieces, want_pieces;
      for (Str piece : vela::core::str::split(hay, c)) pieces.push_back(S(piece));
      size_t start = 0;
      for (size_t at : want) {
        want_pieces.push_back(std::string(hay.data() + start, at - start));
        start = at + n;
      }
      want_pieces.push_back(std::string(hay.data() + start, hay.len() - start));
      ASSERT_EQ(pieces, want_pieces) << align;
    }
  }
}

// Debug of text and the lossy Debug of bytes with each byte or character that needs a look
// at every position of a long plain run, as the plain path writes them.
TEST_P(EveryImplementation, DebugEscapesAtEveryPosition) {
  const std::string specials[] = {std::string(1, '\0'),
                                  "\x1F",
                                  "\x7F",
                                  "\\",
                                  "\"",
                                  "'",
                                  "\n",
                                  "\xC3\xA9",
                                  "\xC2\xAD",
                                  "\xCC\x81",
                                  "\xF0\x9F\x98\x80"};
  const Implementation scalar = vela_test::runnable_implementations()[0];
  for (const std::string& special : specials) {
    for (size_t len : {1, 2, 9, 15, 16, 17, 31, 33, 63, 64, 65, 150}) {
      for (size_t pos = 0; pos < len; ++pos) {
        std::string s(len, 'x');
        s.replace(pos, 1, special);
        const Bytes v = bytes_of(s);
        std::string want_str, want_lossy;
        {
          ForcedFeatures plain(scalar);
          const Str t = Str::from_utf8_unchecked(Slice<u8>(v.data(), v.size()));
          want_str = S(vela::format("{:?}", t).as_str());
          want_lossy =
              S(vela::format("{:?}", vela::core::str::lossy::Debug{t.as_bytes()}).as_str());
        }
        for (size_t align : {0, 1, 7, 16, 31, 32, 63}) {
          const Str t = Str::from_utf8_unchecked(placed_.at(v, align));
          ASSERT_EQ(S(vela::format("{:?}", t).as_str()), want_str) << pos;
          ASSERT_EQ(S(vela::format("{:?}", vela::core::str::lossy::Debug{t.as_bytes()}).as_str()),
                    want_lossy)
              << pos;
        }
      }
    }
  }
}

// No routine reads a byte before or after its input.
TEST_P(EveryImplementation, NoReadOutsideTheInput) {
  Guarded guarded;
  const Bytes text = mixed_text();
  for (size_t len = 0; len <= 300; ++len) {
    Bytes v(len, 'q');
    for (size_t i = 0; i < len; ++i) v[i] = text[i % text.size()];
    for (Slice<u8> s : {guarded.at_end(v), guarded.at_start(v)}) {
      (void)utf8_outcome(s);
      (void)vela::core::slice::memchr::memchr(0x01, s);
      (void)vela::core::slice::memchr::memrchr(0x01, s);
      (void)vela::format("{:?}", vela::core::str::lossy::Debug{s});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Simd, EveryImplementation,
                         ::testing::ValuesIn(vela_test::runnable_implementations()),
                         [](const ::testing::TestParamInfo<Implementation>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
