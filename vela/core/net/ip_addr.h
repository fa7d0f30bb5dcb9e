// IP address values: Ipv4Addr, Ipv6Addr and IpAddr, with their constants, classification
// predicates, conversions and bit masks.
//
// An address is stored most significant octet first, the order in which it travels on the
// wire and sits in the kernel's address structures, so the socket layer copies it as it is.
// The predicates follow the IANA special-purpose address registries (the "globally
// reachable" column for `is_global`) and the multicast address architecture; they are inline
// and constexpr. The text forms are out of line: parsing in parser.cpp (syntax in parser.h),
// Display in display.cpp.
//
// Display of each address type writes its text form directly when the placeholder has neither
// width nor precision; otherwise the whole text is padded or cut as one string, so
// `{:>20}` right-aligns the complete address. Debug writes the same text.
#pragma once

#include "vela/array.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/hash/hash.h"
#include "vela/core/net/parser.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/str/from_str.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::net::ip_addr {

class Ipv6Addr;
class IpAddr;

// An IPv4 address: four octets, a.b.c.d stored as a, b, c, d.
class Ipv4Addr {
 public:
  static const Ipv4Addr LOCALHOST;    // 127.0.0.1
  static const Ipv4Addr UNSPECIFIED;  // 0.0.0.0
  static const Ipv4Addr BROADCAST;    // 255.255.255.255
  static constexpr u32 BITS = 32;

  // 0.0.0.0
  constexpr Ipv4Addr() = default;
  // a.b.c.d
  constexpr Ipv4Addr(u8 a, u8 b, u8 c, u8 d) : octets_{a, b, c, d} {}
  static constexpr Ipv4Addr new_(u8 a, u8 b, u8 c, u8 d) { return Ipv4Addr(a, b, c, d); }
  static constexpr Ipv4Addr from_octets(Array<u8, 4> o) { return Ipv4Addr(o[0], o[1], o[2], o[3]); }
  // The address whose big-endian reading is `bits`: 0x7F000001 is 127.0.0.1.
  static constexpr Ipv4Addr from_bits(u32 bits) {
    return Ipv4Addr(static_cast<u8>(bits >> 24), static_cast<u8>(bits >> 16),
                    static_cast<u8>(bits >> 8), static_cast<u8>(bits));
  }

  constexpr Array<u8, 4> octets() const { return {octets_[0], octets_[1], octets_[2], octets_[3]}; }
  constexpr u32 to_bits() const {
    return u32{octets_[0]} << 24 | u32{octets_[1]} << 16 | u32{octets_[2]} << 8 | octets_[3];
  }

  // The text forms: exactly one IPv4 address (parser.h), else AddrParseError(Ipv4).
  [[nodiscard]] static core::result::Result<Ipv4Addr, AddrParseError> parse_ascii(Slice<u8> b);

  // 0.0.0.0
  constexpr bool is_unspecified() const { return to_bits() == 0; }
  // 127.0.0.0/8
  constexpr bool is_loopback() const { return octets_[0] == 127; }
  // 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16
  constexpr bool is_private() const {
    return octets_[0] == 10 || (octets_[0] == 172 && (octets_[1] & 0xF0) == 16) ||
           (octets_[0] == 192 && octets_[1] == 168);
  }
  // 169.254.0.0/16
  constexpr bool is_link_local() const { return octets_[0] == 169 && octets_[1] == 254; }
  // 100.64.0.0/10, the carrier-grade NAT space
  constexpr bool is_shared() const { return octets_[0] == 100 && (octets_[1] & 0xC0) == 64; }
  // 198.18.0.0/15, for benchmarking network devices
  constexpr bool is_benchmarking() const { return octets_[0] == 198 && (octets_[1] & 0xFE) == 18; }
  // 240.0.0.0/4 apart from the broadcast address
  constexpr bool is_reserved() const { return (octets_[0] & 0xF0) == 240 && !is_broadcast(); }
  // 224.0.0.0/4
  constexpr bool is_multicast() const { return (octets_[0] & 0xF0) == 224; }
  // 255.255.255.255
  constexpr bool is_broadcast() const { return to_bits() == 0xFFFFFFFFu; }
  // 192.0.2.0/24, 198.51.100.0/24 and 203.0.113.0/24
  constexpr bool is_documentation() const {
    u32 net24 = to_bits() >> 8;
    return net24 == 0xC00002 || net24 == 0xC63364 || net24 == 0xCB0071;
  }
  // Reachable across the internet: none of the blocks above nor "this network" (0.0.0.0/8)
  // nor the protocol assignments of 192.0.0.0/24, whose anycast addresses 192.0.0.9 and
  // 192.0.0.10 are the exception. Multicast addresses count as global.
  constexpr bool is_global() const {
    bool protocol_assignment = (to_bits() >> 8) == 0xC00000 && octets_[3] != 9 && octets_[3] != 10;
    return !(octets_[0] == 0 || is_private() || is_shared() || is_loopback() || is_link_local() ||
             protocol_assignment || is_documentation() || is_benchmarking() || is_reserved() ||
             is_broadcast());
  }

  // ::a.b.c.d, the deprecated IPv4-compatible form.
  constexpr Ipv6Addr to_ipv6_compatible() const;
  // ::ffff:a.b.c.d, the form in which an IPv6 socket sees an IPv4 peer.
  constexpr Ipv6Addr to_ipv6_mapped() const;

  // Octet-wise AND and OR, for applying and combining masks.
  friend constexpr Ipv4Addr operator&(Ipv4Addr a, Ipv4Addr b) {
    return from_bits(a.to_bits() & b.to_bits());
  }
  friend constexpr Ipv4Addr operator|(Ipv4Addr a, Ipv4Addr b) {
    return from_bits(a.to_bits() | b.to_bits());
  }
  constexpr Ipv4Addr& operator&=(Ipv4Addr m) { return *this = *this & m; }
  constexpr Ipv4Addr& operator|=(Ipv4Addr m) { return *this = *this | m; }

  friend constexpr bool operator==(const Ipv4Addr&, const Ipv4Addr&) = default;
  friend constexpr bool operator<(const Ipv4Addr& a, const Ipv4Addr& b) {
    return a.to_bits() < b.to_bits();
  }
  friend constexpr bool operator>(const Ipv4Addr& a, const Ipv4Addr& b) { return b < a; }
  friend constexpr bool operator<=(const Ipv4Addr& a, const Ipv4Addr& b) { return !(b < a); }
  friend constexpr bool operator>=(const Ipv4Addr& a, const Ipv4Addr& b) { return !(a < b); }

 private:
  u8 octets_[4] = {};
};

constexpr Ipv4Addr Ipv4Addr::LOCALHOST{127, 0, 0, 1};
constexpr Ipv4Addr Ipv4Addr::UNSPECIFIED{0, 0, 0, 0};
constexpr Ipv4Addr Ipv4Addr::BROADCAST{255, 255, 255, 255};

// The scope field of an IPv6 multicast address (its second octet's low nibble).
enum class Ipv6MulticastScope : u8 {
  InterfaceLocal = 1,
  LinkLocal = 2,
  RealmLocal = 3,
  AdminLocal = 4,
  SiteLocal = 5,
  OrganizationLocal = 8,
  Global = 14,
};

// An IPv6 address: 16 octets, seen also as 8 big-endian 16-bit segments a:b:c:d:e:f:g:h.
class Ipv6Addr {
 public:
  static const Ipv6Addr LOCALHOST;    // ::1
  static const Ipv6Addr UNSPECIFIED;  // ::
  static constexpr u32 BITS = 128;

  // ::
  constexpr Ipv6Addr() = default;
  // a:b:c:d:e:f:g:h
  constexpr Ipv6Addr(u16 a, u16 b, u16 c, u16 d, u16 e, u16 f, u16 g, u16 h)
      : octets_{hi(a), lo(a), hi(b), lo(b), hi(c), lo(c), hi(d), lo(d),
                hi(e), lo(e), hi(f), lo(f), hi(g), lo(g), hi(h), lo(h)} {}
  static constexpr Ipv6Addr new_(u16 a, u16 b, u16 c, u16 d, u16 e, u16 f, u16 g, u16 h) {
    return Ipv6Addr(a, b, c, d, e, f, g, h);
  }
  static constexpr Ipv6Addr from_segments(Array<u16, 8> s) {
    return Ipv6Addr(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
  }
  static constexpr Ipv6Addr from_octets(Array<u8, 16> o) {
    Ipv6Addr a;
    for (usize i = 0; i < 16; ++i) a.octets_[i] = o[i];
    return a;
  }
  // The address whose big-endian reading is `bits`: 1 is ::1.
  static constexpr Ipv6Addr from_bits(u128 bits) {
    Ipv6Addr a;
    for (usize i = 0; i < 16; ++i) a.octets_[i] = static_cast<u8>(bits >> (120 - 8 * i));
    return a;
  }

  constexpr Array<u8, 16> octets() const {
    Array<u8, 16> o{};
    for (usize i = 0; i < 16; ++i) o[i] = octets_[i];
    return o;
  }
  constexpr Array<u16, 8> segments() const {
    Array<u16, 8> s{};
    for (usize i = 0; i < 8; ++i) s[i] = segment(i);
    return s;
  }
  // Segment i (0 is the leftmost).
  constexpr u16 segment(usize i) const {
    return static_cast<u16>(octets_[2 * i] << 8 | octets_[2 * i + 1]);
  }
  constexpr u128 to_bits() const {
    u128 bits = 0;
    for (usize i = 0; i < 16; ++i) bits = bits << 8 | octets_[i];
    return bits;
  }

  // The text forms: exactly one IPv6 address (parser.h), else AddrParseError(Ipv6).
  [[nodiscard]] static core::result::Result<Ipv6Addr, AddrParseError> parse_ascii(Slice<u8> b);

  // ::
  constexpr bool is_unspecified() const { return to_bits() == 0; }
  // ::1
  constexpr bool is_loopback() const { return to_bits() == 1; }
  // ff00::/8
  constexpr bool is_multicast() const { return octets_[0] == 0xFF; }
  constexpr bool is_unicast() const { return !is_multicast(); }
  // fc00::/7
  constexpr bool is_unique_local() const { return (octets_[0] & 0xFE) == 0xFC; }
  // fe80::/10
  constexpr bool is_unicast_link_local() const { return (segment(0) & 0xFFC0) == 0xFE80; }
  // 2001:db8::/32 and 3fff::/20
  constexpr bool is_documentation() const {
    return (segment(0) == 0x2001 && segment(1) == 0xDB8) ||
           (segment(0) == 0x3FFF && segment(1) < 0x1000);
  }
  // 2001:2::/48
  constexpr bool is_benchmarking() const {
    return segment(0) == 0x2001 && segment(1) == 2 && segment(2) == 0;
  }
  // ::ffff:0:0/96
  constexpr bool is_ipv4_mapped() const { return (to_bits() >> 32) == 0xFFFF; }
  // A unicast address that is none of loopback, link-local, unique-local, unspecified,
  // documentation or benchmarking.
  constexpr bool is_unicast_global() const {
    return is_unicast() && !is_loopback() && !is_unicast_link_local() && !is_unique_local() &&
           !is_unspecified() && !is_documentation() && !is_benchmarking();
  }
  // The scope of a multicast address; none for other addresses and for scope values that
  // name no scope.
  [[nodiscard]] constexpr Option<Ipv6MulticastScope> multicast_scope() const {
    if (!is_multicast()) return None;
    switch (octets_[1] & 0x0F) {
      case 1:
        return Ipv6MulticastScope::InterfaceLocal;
      case 2:
        return Ipv6MulticastScope::LinkLocal;
      case 3:
        return Ipv6MulticastScope::RealmLocal;
      case 4:
        return Ipv6MulticastScope::AdminLocal;
      case 5:
        return Ipv6MulticastScope::SiteLocal;
      case 8:
        return Ipv6MulticastScope::OrganizationLocal;
      case 14:
        return Ipv6MulticastScope::Global;
      default:
        return None;
    }
  }
  // Reachable across the internet. Not global: unspecified, loopback, IPv4-mapped, the
  // local-use translation prefix 64:ff9b:1::/48, the discard prefix 100::/64, the protocol
  // assignments of 2001::/23 (apart from the anycast and service prefixes the registry marks
  // reachable: 2001:1::1 to 2001:1::3, 2001:3::/32, 2001:4:112::/48, 2001:20::/28 and
  // 2001:30::/28), documentation, segment-routing identifiers (5f00::/16), unique-local and
  // link-local addresses, and multicast addresses of a scope below global.
  constexpr bool is_global() const {
    if (is_multicast()) return (octets_[1] & 0x0F) == 14;
    u16 s0 = segment(0), s1 = segment(1), s2 = segment(2);
    bool local_translation = s0 == 0x64 && s1 == 0xFF9B && s2 == 1;
    bool discard = s0 == 0x100 && s1 == 0 && s2 == 0 && segment(3) == 0;
    constexpr u128 first_anycast = u128{0x20010001} << 96 | 1;  // 2001:1::1
    bool reachable_assignment = (to_bits() - first_anycast) < 3 || s1 == 3 ||
                                (s1 == 4 && s2 == 0x112) || (s1 >= 0x20 && s1 <= 0x3F);
    bool protocol_assignment = s0 == 0x2001 && s1 < 0x200 && !reachable_assignment;
    return !(is_unspecified() || is_loopback() || is_ipv4_mapped() || local_translation ||
             discard || protocol_assignment || is_documentation() || s0 == 0x5F00 ||
             is_unique_local() || is_unicast_link_local());
  }

  // The IPv4 address of an IPv4-mapped address (::ffff:a.b.c.d); none otherwise.
  [[nodiscard]] constexpr Option<Ipv4Addr> to_ipv4_mapped() const {
    if (!is_ipv4_mapped()) return None;
    return last_ipv4();
  }
  // The IPv4 address of an IPv4-mapped or IPv4-compatible address (::a.b.c.d, so :: and ::1
  // give 0.0.0.0 and 0.0.0.1); none otherwise.
  [[nodiscard]] constexpr Option<Ipv4Addr> to_ipv4() const {
    u128 prefix = to_bits() >> 32;
    if (prefix != 0 && prefix != 0xFFFF) return None;
    return last_ipv4();
  }
  // An IPv4-mapped address as the IPv4 address it stands for; any other address as itself.
  constexpr IpAddr to_canonical() const;

  friend constexpr Ipv6Addr operator&(Ipv6Addr a, Ipv6Addr b) {
    for (usize i = 0; i < 16; ++i) a.octets_[i] &= b.octets_[i];
    return a;
  }
  friend constexpr Ipv6Addr operator|(Ipv6Addr a, Ipv6Addr b) {
    for (usize i = 0; i < 16; ++i) a.octets_[i] |= b.octets_[i];
    return a;
  }
  constexpr Ipv6Addr& operator&=(Ipv6Addr m) { return *this = *this & m; }
  constexpr Ipv6Addr& operator|=(Ipv6Addr m) { return *this = *this | m; }

  friend constexpr bool operator==(const Ipv6Addr&, const Ipv6Addr&) = default;
  friend constexpr bool operator<(const Ipv6Addr& a, const Ipv6Addr& b) {
    return a.to_bits() < b.to_bits();
  }
  friend constexpr bool operator>(const Ipv6Addr& a, const Ipv6Addr& b) { return b < a; }
  friend constexpr bool operator<=(const Ipv6Addr& a, const Ipv6Addr& b) { return !(b < a); }
  friend constexpr bool operator>=(const Ipv6Addr& a, const Ipv6Addr& b) { return !(a < b); }

 private:
  static constexpr u8 hi(u16 v) { return static_cast<u8>(v >> 8); }
  static constexpr u8 lo(u16 v) { return static_cast<u8>(v); }
  constexpr Ipv4Addr last_ipv4() const {
    return Ipv4Addr(octets_[12], octets_[13], octets_[14], octets_[15]);
  }

  u8 octets_[16] = {};
};

constexpr Ipv6Addr Ipv6Addr::LOCALHOST{0, 0, 0, 0, 0, 0, 0, 1};
constexpr Ipv6Addr Ipv6Addr::UNSPECIFIED{0, 0, 0, 0, 0, 0, 0, 0};

constexpr Ipv6Addr Ipv4Addr::to_ipv6_compatible() const {
  return Ipv6Addr::from_bits(to_bits());
}
constexpr Ipv6Addr Ipv4Addr::to_ipv6_mapped() const {
  return Ipv6Addr::from_bits(u128{0xFFFF} << 32 | to_bits());
}

// An IPv4 or an IPv6 address. Addresses of the two families never compare equal; every IPv4
// address orders before every IPv6 address.
class IpAddr {
 public:
  // The storage of the larger variant is cleared first, so that no byte of the value is ever
  // indeterminate.
  constexpr IpAddr(Ipv4Addr a) : v6_(), is_v6_(false) { v4_ = a; }
  constexpr IpAddr(Ipv6Addr a) : v6_(a), is_v6_(true) {}
  static constexpr IpAddr from_octets(Array<u8, 4> o) { return Ipv4Addr::from_octets(o); }
  static constexpr IpAddr from_octets(Array<u8, 16> o) { return Ipv6Addr::from_octets(o); }
  static constexpr IpAddr from_segments(Array<u16, 8> s) { return Ipv6Addr::from_segments(s); }

  // An IPv4 address, else an IPv6 address (parser.h), else AddrParseError(Ip).
  [[nodiscard]] static core::result::Result<IpAddr, AddrParseError> parse_ascii(Slice<u8> b);

  constexpr bool is_ipv4() const { return !is_v6_; }
  constexpr bool is_ipv6() const { return is_v6_; }
  // The address of the variant it holds; null for the other one.
  constexpr const Ipv4Addr* as_v4() const { return is_v6_ ? nullptr : &v4_; }
  constexpr const Ipv6Addr* as_v6() const { return is_v6_ ? &v6_ : nullptr; }

  // The predicates of the held address.
  constexpr bool is_unspecified() const {
    return is_v6_ ? v6_.is_unspecified() : v4_.is_unspecified();
  }
  constexpr bool is_loopback() const { return is_v6_ ? v6_.is_loopback() : v4_.is_loopback(); }
  constexpr bool is_global() const { return is_v6_ ? v6_.is_global() : v4_.is_global(); }
  constexpr bool is_multicast() const { return is_v6_ ? v6_.is_multicast() : v4_.is_multicast(); }
  constexpr bool is_documentation() const {
    return is_v6_ ? v6_.is_documentation() : v4_.is_documentation();
  }
  constexpr bool is_benchmarking() const {
    return is_v6_ ? v6_.is_benchmarking() : v4_.is_benchmarking();
  }
  // An IPv4-mapped IPv6 address becomes the IPv4 address; anything else stays as it is.
  constexpr IpAddr to_canonical() const { return is_v6_ ? v6_.to_canonical() : *this; }

  friend constexpr bool operator==(const IpAddr& a, const IpAddr& b) {
    if (a.is_v6_ != b.is_v6_) return false;
    return a.is_v6_ ? a.v6_ == b.v6_ : a.v4_ == b.v4_;
  }
  friend constexpr bool operator<(const IpAddr& a, const IpAddr& b) {
    if (a.is_v6_ != b.is_v6_) return b.is_v6_;
    return a.is_v6_ ? a.v6_ < b.v6_ : a.v4_ < b.v4_;
  }
  friend constexpr bool operator>(const IpAddr& a, const IpAddr& b) { return b < a; }
  friend constexpr bool operator<=(const IpAddr& a, const IpAddr& b) { return !(b < a); }
  friend constexpr bool operator>=(const IpAddr& a, const IpAddr& b) { return !(a < b); }

 private:
  union {
    Ipv4Addr v4_;
    Ipv6Addr v6_;
  };
  bool is_v6_;
};

constexpr IpAddr Ipv6Addr::to_canonical() const {
  if (is_ipv4_mapped()) return last_ipv4();
  return *this;
}

}  // namespace vela::core::net::ip_addr

namespace vela::core::net {
using ip_addr::IpAddr;
using ip_addr::Ipv4Addr;
using ip_addr::Ipv6Addr;
using ip_addr::Ipv6MulticastScope;
}  // namespace vela::core::net

namespace vela::core::fmt {

template <>
struct Display<net::Ipv4Addr> {
  static Result fmt(const net::Ipv4Addr& a, Formatter& f);
};
template <>
struct Display<net::Ipv6Addr> {
  static Result fmt(const net::Ipv6Addr& a, Formatter& f);
};
template <>
struct Display<net::IpAddr> {
  static Result fmt(const net::IpAddr& a, Formatter& f);
};
template <>
struct Debug<net::Ipv4Addr> : Display<net::Ipv4Addr> {};
template <>
struct Debug<net::Ipv6Addr> : Display<net::Ipv6Addr> {};
template <>
struct Debug<net::IpAddr> : Display<net::IpAddr> {};
// The variant's name: LinkLocal, Global, ...
template <>
struct Debug<net::Ipv6MulticastScope> {
  static Result fmt(const net::Ipv6MulticastScope& s, Formatter& f);
};

}  // namespace vela::core::fmt

namespace vela::core::str::traits {

template <>
struct FromStr<net::Ipv4Addr> {
  [[nodiscard]] static core::result::Result<net::Ipv4Addr, net::AddrParseError> from_str(Str s);
};
template <>
struct FromStr<net::Ipv6Addr> {
  [[nodiscard]] static core::result::Result<net::Ipv6Addr, net::AddrParseError> from_str(Str s);
};
template <>
struct FromStr<net::IpAddr> {
  [[nodiscard]] static core::result::Result<net::IpAddr, net::AddrParseError> from_str(Str s);
};

}  // namespace vela::core::str::traits

namespace vela::core::hash {
// An address as its bits; IpAddr as its family (0 for IPv4, 1 for IPv6), then the address.
template <>
struct Hash<net::Ipv4Addr> {
  template <class H>
  static void hash(const net::Ipv4Addr& a, H& h) {
    h.write_u32(a.to_bits());
  }
};
template <>
struct Hash<net::Ipv6Addr> {
  template <class H>
  static void hash(const net::Ipv6Addr& a, H& h) {
    h.write_u128(a.to_bits());
  }
};
template <>
struct Hash<net::IpAddr> {
  template <class H>
  static void hash(const net::IpAddr& a, H& h) {
    h.write_isize(a.is_ipv6() ? 1 : 0);
    if (const net::Ipv4Addr* v4 = a.as_v4()) {
      Hash<net::Ipv4Addr>::hash(*v4, h);
    } else {
      Hash<net::Ipv6Addr>::hash(*a.as_v6(), h);
    }
  }
};
}  // namespace vela::core::hash
