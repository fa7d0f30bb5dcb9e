// SipHasher13 against the plain reference of the construction, and what the Hash trait feeds.
#include "vela/core/hash/sip.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hash/siphash_reference.h"
#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/net/socket_addr.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/path/path.h"

namespace {

using vela::u64;
using vela::u8;
using vela::usize;
using vela::core::hash::SipHasher13;
using Sip13 = vela::test::SipHashReference<1, 3>;
using Sip24 = vela::test::SipHashReference<2, 4>;

// Checks the reference itself against known answers, so that the later comparisons with its 1-3
// instance carry weight. SipHasher13 takes no part here.
TEST(SipReference, MatchesThePublishedVectorsOfSipHash24) {
  // Key 00 01 .. 0f; messages 00 01 .. (n-1).
  u8 m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<u8>(i);
  // Key bytes 00 to 07 read as a little-endian number give 0x0706050403020100.
  const u64 k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  EXPECT_EQ(Sip24::hash(k0, k1, m, 0), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(Sip24::hash(k0, k1, m, 15), 0xa129ca6149be45e5ULL);
}

// Feeds the message in one write, so the tail is empty on entry and the path that tops up pending
// bytes is not reached.
u64 sip13(u64 k0, u64 k1, const u8* p, usize n) {
  SipHasher13 h = SipHasher13::new_with_keys(k0, k1);
  h.write(vela::Slice<u8>(p, n));
  return h.finish();
}

TEST(SipHasher13, EqualsTheReferenceForEveryLengthUpTo64WithRandomKeys) {
  std::mt19937_64 rng(20240618);
  for (int round = 0; round < 50; ++round) {
    const u64 k0 = rng(), k1 = rng();
    u8 m[64];
    for (u8& b : m) b = static_cast<u8>(rng());
    // Covers every tail length from 0 to 7. At n = 13 there is one block and a five-byte tail,
    // which `load_le` reads as four bytes and then one.
    for (usize n = 0; n <= 64; ++n)
      ASSERT_EQ(sip13(k0, k1, m, n), Sip13::hash(k0, k1, m, n)) << "length " << n;
  }
}

TEST(SipHasher13, ResultDependsOnlyOnTheWholeMessageNotOnItsPieces) {
  std::mt19937_64 rng(7);
  u8 m[200];
  for (u8& b : m) b = static_cast<u8>(rng());
  const u64 k0 = rng(), k1 = rng();
  for (int trial = 0; trial < 300; ++trial) {
    const usize n = rng() % sizeof m;
    SipHasher13 h = SipHasher13::new_with_keys(k0, k1);
    for (usize at = 0; at < n;) {
      // A piece has 0 to 12 bytes. An empty one must leave the hasher unchanged, and the loop
      // simply draws again. With seven bytes pending, a piece of 12 finishes that block, fills
      // another and leaves three.
      const usize piece = std::min<usize>(n - at, rng() % 13);
      // Pieces of 1, 2, 4 and 8 bytes also go through the integer writes.
      if (piece == 8) {
        u64 v;
        memcpy(&v, m + at, 8);
        // With three bytes pending, five of these eight complete the block and `x >> 40` keeps the
        // other three as the new tail.
        h.write_u64(v);
      } else if (piece == 4) {
        vela::u32 v;
        memcpy(&v, m + at, 4);
        h.write_u32(v);
      } else if (piece == 2) {
        vela::u16 v;
        memcpy(&v, m + at, 2);
        h.write_u16(v);
      } else if (piece == 1) {
        h.write_u8(m[at]);
      } else {
        h.write(vela::Slice<u8>(m + at, piece));
      }
      at += piece;
    }
    ASSERT_EQ(h.finish(), Sip13::hash(k0, k1, m, n)) << "length " << n;
  }
}

TEST(SipHasher13, ResetStartsOverWithTheSameKeys) {
  SipHasher13 h = SipHasher13::new_with_keys(1, 2);
  // Eight bytes complete a block, so the state words and the length have both changed before the
  // reset.
  h.write_u64(99);
  h.reset();
  h.write_u8(5);
  const u8 five = 5;
  EXPECT_EQ(h.finish(), Sip13::hash(1, 2, &five, 1));
}

// The bytes a value feeds, collected.
struct Recorder : vela::core::hash::HasherDefaults<Recorder> {
  std::string bytes;
  // The inherited integer and text writes all end here, so `bytes` holds the whole feed in order.
  void write(vela::Slice<u8> s) { bytes.append(reinterpret_cast<const char*>(s.data()), s.len()); }
  // Completes the hasher interface; `hash_into` never calls it.
  u64 finish() const { return 0; }
};
template <class T>
std::string fed(const T& v) {
  Recorder r;
  vela::core::hash::hash_into(v, r);
  return r.bytes;
}
// The low `n` bytes of `v`, lowest first: `le(0x0102, 2)` is 02 01. This equals the native-endian
// feed on a little-endian machine.
std::string le(u64 v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

TEST(Hash, FeedsIntegersTextSlicesOptionsAndTuplesPrefixFree) {
  EXPECT_EQ(fed(vela::u16{0x0102}), le(0x0102, 2));
  EXPECT_EQ(fed(vela::i32{-2}), le(0xfffffffe, 4));
  // A character feeds its four-byte code point, not its UTF-8 encoding.
  EXPECT_EQ(fed(char32_t{U'é'}), le(0xe9, 4));
  EXPECT_EQ(fed(true), std::string("\x01", 1));
  // The value is 2^64 + 7, so the low half, 7, comes before the high half, 1.
  EXPECT_EQ(fed(vela::u128{1} << 64 | 7), le(7, 8) + le(1, 8));
  EXPECT_EQ(fed(vela::Str("ab")), "ab\xff");
  const vela::u32 words[] = {1, 2};
  EXPECT_EQ(fed(vela::Slice<vela::u32>(words, 2)), le(2, 8) + le(1, 4) + le(2, 4));
  EXPECT_EQ(fed(vela::Option<vela::u8>()), le(0, 8));
  EXPECT_EQ(fed(vela::Option<vela::u8>(vela::u8{9})), le(1, 8) + "\x09");
  EXPECT_EQ(fed(vela::Tuple<vela::u8, vela::Str>{3, "x"}), "\x03x\xff");
  // ("a", "bc") and ("ab", "c") feed different bytes.
  EXPECT_NE(fed(vela::Tuple<vela::Str, vela::Str>{"a", "bc"}),
            fed(vela::Tuple<vela::Str, vela::Str>{"ab", "c"}));
}

// A map may look up an owner by its view, which finds the entry only if both feed the same bytes.
TEST(Hash, OwnersFeedWhatTheirViewsFeed) {
  EXPECT_EQ(fed(vela::String::from("text")), fed(vela::Str("text")));
  vela::Vec<vela::u16> v{1, 2, 3};
  EXPECT_EQ(fed(v), fed(v.as_slice()));
  vela::std::ffi::OsString os = vela::std::ffi::OsString::from(vela::std::ffi::OsStr("n\xffm"));
  EXPECT_EQ(fed(os), fed(os.as_os_str()));
  // An OS string may itself contain 0xFF, so that byte could not mark its end; a length goes first
  // instead.
  EXPECT_EQ(fed(os.as_os_str()), le(3, 8) + "n\xffm");
}

TEST(Hash, PathsHashByComponentsAsTheyCompare) {
  using vela::std::path::Path;
  using vela::std::path::PathBuf;
  // Repeated and trailing separators and an inner "." do not count, but a leading "." does.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"a/b", "a//b/", true}, {"a/./b", "a/b", true}, {"/x", "//x", true},
      {"./a", "a", false},    {"a/b", "ab", false},   {"a/..", "a", false},
      {"/", "", false},       {".", "./.", true},     {"a/b/c", "a/bc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Path(c.a) == Path(c.b), c.equal) << c.a << " " << c.b;
    // Unequal paths must feed different bytes too, which is stricter than the rule that equal
    // values hash alike.
    EXPECT_EQ(fed(Path(c.a)) == fed(Path(c.b)), c.equal) << c.a << " " << c.b;
  }
  EXPECT_EQ(fed(PathBuf::from(Path("a//b"))), fed(Path("a/b")));
}

TEST(Hash, AddressesHashWhatEqualityCompares) {
  namespace net = vela::core::net;
  net::Ipv4Addr v4 = net::Ipv4Addr::new_(10, 0, 0, 1);
  net::Ipv6Addr mapped = v4.to_ipv6_mapped();
  EXPECT_EQ(fed(net::IpAddr(v4)), fed(net::IpAddr(net::Ipv4Addr::new_(10, 0, 0, 1))));
  // The same IPv4 address in mapped form is another kind of address and must stay distinct.
  EXPECT_NE(fed(net::IpAddr(v4)), fed(net::IpAddr(mapped)));
  // `b` differs from `a` only in the last argument and `c` only in the third, so each inequality
  // below tests one field.
  net::SocketAddrV6 a(mapped, 80, 0, 1), b(mapped, 80, 0, 2), c(mapped, 80, 7, 1);
  EXPECT_NE(fed(a), fed(b));
  EXPECT_NE(fed(a), fed(c));
  EXPECT_EQ(fed(net::SocketAddr(a)), fed(net::SocketAddr(net::SocketAddrV6(mapped, 80, 0, 1))));
  EXPECT_NE(fed(net::SocketAddr(net::SocketAddrV4(v4, 80))), fed(net::SocketAddr(a)));
}

}  // namespace
