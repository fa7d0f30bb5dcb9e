// The address parser: a cursor over the input bytes and one reader per piece of syntax.
//
// Each reader either consumes its syntax and succeeds, or leaves the cursor where it was and
// fails, so alternatives can be tried in turn. A parse succeeds only when its reader succeeds
// and the whole input has been consumed. The syntax itself is described in parser.h.
#include "vela/core/net/parser.h"

#include <emmintrin.h>

#include <cstring>

#include "vela/core/fmt/formatter.h"
#include "vela/core/net/ip_addr.h"
#include "vela/core/net/socket_addr.h"

namespace vela::core::net {

namespace {

// The value of each byte as a hexadecimal digit in either case; 16 for every other byte.
constexpr Array<u8, 256> HEX_VALUE = [] {
  Array<u8, 256> t{};
  for (usize i = 0; i < 256; ++i) t[i] = 16;
  for (u8 i = 0; i < 10; ++i) t['0' + i] = i;
  for (u8 i = 0; i < 6; ++i) t['a' + i] = t['A' + i] = static_cast<u8>(10 + i);
  return t;
}();

// The weight of each of the first three digits of a decimal number of 1 to 3 digits, by the
// digit count modulo 4 (other counts are refused, so their weights do not matter).
constexpr u8 DECIMAL_WEIGHTS[4][3] = {{0, 0, 0}, {1, 0, 0}, {10, 1, 0}, {100, 10, 1}};

// A run of digits at the cursor: how many there are (counted up to one more than any reader
// accepts) and the value of the digits a reader may accept.
struct DigitRun {
  usize len;
  u32 value;
};

class Parser {
 public:
  // A parser over [begin, end). The bytes up to `readable` may be read too; those past `end`
  // must be zero, which belongs to no syntax, so they are looked at but never consumed.
  Parser(const u8* begin, const u8* end, const u8* readable)
      : p_(begin), end_(end), readable_(readable) {}

  bool at_end() const { return p_ == end_; }

  // One IPv4 address: four decimal numbers separated by '.'.
  bool read_ipv4(Ipv4Addr& out) {
    if (readable_ - p_ >= static_cast<isize>(WINDOW)) return read_ipv4_window(out);
    const u8* start = p_;
    u8 o[4];
    for (usize i = 0; i < 4; ++i) {
      if ((i != 0 && !read_given('.')) || !read_octet(o[i])) {
        p_ = start;
        return false;
      }
    }
    out = Ipv4Addr(o[0], o[1], o[2], o[3]);
    return true;
  }

  // read_ipv4 where WINDOW bytes can be read: the longest IPv4 text fits its first 16, so
  // the positions of the dots and digits, found for all 16 at once, give the four numbers
  // without a branch per byte. The result is the reader's: the fourth number is every digit
  // after the third dot, and a number of more than three digits fails.
  static constexpr usize WINDOW = 20;  // 16, and the digits read for a number starting at 17
  bool read_ipv4_window(Ipv4Addr& out) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
    __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    u32 digits = static_cast<u32>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)));
    u32 dots = static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
    // The first three dots (16 when missing), and the end of the digits after the third.
    u32 e0 = static_cast<u32>(__builtin_ctz(dots | 1u << 16));
    u32 rest = dots & (dots - 1);
    u32 e1 = static_cast<u32>(__builtin_ctz(rest | 1u << 16));
    rest &= rest - 1;
    u32 e2 = static_cast<u32>(__builtin_ctz(rest | 1u << 16));
    u32 e3 = static_cast<u32>(__builtin_ctz(~digits & ~((2u << e2) - 1)));
    // Before the third dot there are only digits and dots.
    bool bad = (((1u << e2) - 1) & ~(digits | dots)) != 0;
    // The number of `len` digits at `start`: 1 to 3 digits, no leading zero, at most 255.
    auto number = [&](u32 start, u32 len) -> u8 {
      const u8* d = p_ + start;
      const u8* w = DECIMAL_WEIGHTS[len & 3];
      u32 a = static_cast<u8>(d[0] - '0'), b = static_cast<u8>(d[1] - '0'),
          c = static_cast<u8>(d[2] - '0');
      u32 value = a * w[0] + b * w[1] + c * w[2];
      bad |= (len - 1 > 2) | ((len > 1) & (a == 0)) | (value > 255);
      return static_cast<u8>(value);
    };
    u8 o0 = number(0, e0), o1 = number(e0 + 1, e1 - e0 - 1), o2 = number(e1 + 1, e2 - e1 - 1),
       o3 = number(e2 + 1, e3 - e2 - 1);
    if (bad) return false;
    out = Ipv4Addr(o0, o1, o2, o3);
    p_ += e3;
    return true;
  }

  // One IPv6 address: a head of up to 8 groups, and unless it has all 8, "::" and a tail of
  // up to 7 minus the head's groups, placed at the end with zeros between. An IPv4 address
  // may end the tail, or the head only when the head is then complete.
  bool read_ipv6(Ipv6Addr& out) {
    const u8* start = p_;
    u16 groups[8];
    bool head_ipv4 = false;
    usize head = read_groups(groups, 8, head_ipv4);
    if (head < 8) {
      if (head_ipv4 || !read_double_colon()) {
        p_ = start;
        return false;
      }
      u16 tail[8] = {};
      bool tail_ipv4 = false;
      usize n = read_groups(tail, 7 - head, tail_ipv4);
      // The head stays, the tail moves to the end, zeros fill the gap; selected per group
      // rather than copied by loops whose lengths vary.
      for (usize i = 0; i < 8; ++i) {
        u16 from_tail = i + n >= 8 ? tail[(i + n - 8) & 7] : 0;
        groups[i] = i < head ? groups[i] : from_tail;
      }
    }
    out = Ipv6Addr(groups[0], groups[1], groups[2], groups[3], groups[4], groups[5], groups[6],
                   groups[7]);
    return true;
  }

  // ':' and a decimal number below 65536, of any length.
  bool read_port(u16& out) {
    u64 v = 0;
    if (!read_prefixed_decimal(':', 0xFFFF, v)) return false;
    out = static_cast<u16>(v);
    return true;
  }

  // '%' and a decimal number below 2^32, of any length.
  bool read_scope_id(u32& out) {
    u64 v = 0;
    if (!read_prefixed_decimal('%', 0xFFFFFFFF, v)) return false;
    out = static_cast<u32>(v);
    return true;
  }

  bool read_socket_v4(SocketAddrV4& out) {
    const u8* start = p_;
    Ipv4Addr ip;
    u16 port = 0;
    if (read_ipv4(ip) && read_port(port)) {
      out = SocketAddrV4(ip, port);
      return true;
    }
    p_ = start;
    return false;
  }

  bool read_socket_v6(SocketAddrV6& out) {
    const u8* start = p_;
    Ipv6Addr ip;
    u32 scope_id = 0;
    u16 port = 0;
    if (read_given('[') && read_ipv6(ip)) {
      read_scope_id(scope_id);  // optional
      if (read_given(']') && read_port(port)) {
        out = SocketAddrV6(ip, port, 0, scope_id);
        return true;
      }
    }
    p_ = start;
    return false;
  }

 private:
  bool read_given(u8 c) {
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  bool read_double_colon() {
    if (end_ - p_ >= 2 && p_[0] == ':' && p_[1] == ':') {
      p_ += 2;
      return true;
    }
    return false;
  }

  // A decimal number of at most 3 digits, at most 255, without a leading zero.
  bool read_octet(u8& out) {
    DigitRun run = decimal_run();
    // One test for all the ways to fail, so that the digit count steers no branch. A number
    // of two or three digits starts with '0' exactly when it is below 10 or 100.
    static constexpr u32 SMALLEST[4] = {0, 0, 10, 100};
    bool leading_zero = run.value < SMALLEST[run.len & 3];
    if ((run.len - 1 > 2) | leading_zero | (run.value > 255)) return false;
    out = static_cast<u8>(run.value);
    p_ += run.len;
    return true;
  }

  // The decimal digits at the cursor, counted up to 4, with the value of the first three.
  // Where four bytes can be read they are classified at once, without a branch per digit.
  DigitRun decimal_run() const {
    if (readable_ - p_ >= 4) {
      u32 a = static_cast<u8>(p_[0] - '0'), b = static_cast<u8>(p_[1] - '0'),
          c = static_cast<u8>(p_[2] - '0'), d = static_cast<u8>(p_[3] - '0');
      u32 stops = (a > 9) | (b > 9) << 1 | (c > 9) << 2 | (d > 9) << 3 | 1u << 4;
      usize len = static_cast<usize>(__builtin_ctz(stops));
      const u8* w = DECIMAL_WEIGHTS[len & 3];
      return {len, a * w[0] + b * w[1] + c * w[2]};
    }
    DigitRun run{0, 0};
    while (p_ + run.len != end_ && run.len < 4) {
      u32 digit = static_cast<u8>(p_[run.len] - '0');
      if (digit > 9) break;
      if (run.len < 3) run.value = run.value * 10 + digit;
      ++run.len;
    }
    return run;
  }

  // The hexadecimal digits at the cursor, counted up to 5, with the value of the first four.
  DigitRun hex_run() const {
    if (readable_ - p_ >= 5) {
      u32 a = HEX_VALUE[p_[0]], b = HEX_VALUE[p_[1]], c = HEX_VALUE[p_[2]], d = HEX_VALUE[p_[3]],
          e = HEX_VALUE[p_[4]];
      u32 stops = a >> 4 | (b >> 4) << 1 | (c >> 4) << 2 | (d >> 4) << 3 | (e >> 4) << 4 | 1u << 5;
      usize len = static_cast<usize>(__builtin_ctz(stops));
      u32 four = (a & 15) << 12 | (b & 15) << 8 | (c & 15) << 4 | (d & 15);
      return {len, len >= 4 ? four : four >> (16 - 4 * len)};
    }
    DigitRun run{0, 0};
    while (p_ + run.len != end_ && run.len < 5) {
      u32 digit = HEX_VALUE[p_[run.len]];
      if (digit == 16) break;
      if (run.len < 4) run.value = run.value << 4 | digit;
      ++run.len;
    }
    return run;
  }

  // `prefix` and a decimal number (read_decimal), or nothing.
  bool read_prefixed_decimal(u8 prefix, u64 max, u64& out) {
    const u8* start = p_;
    if (read_given(prefix) && read_decimal(max, out)) return true;
    p_ = start;
    return false;
  }

  // A decimal number of at least one digit whose value is at most `max` (below 2^32);
  // leading zeros are allowed.
  bool read_decimal(u64 max, u64& out) {
    const u8* q = p_;
    u64 v = 0;
    while (q != end_ && static_cast<u8>(*q - '0') < 10) {
      v = v * 10 + static_cast<u8>(*q++ - '0');
      if (v > max) return false;
    }
    if (q == p_) return false;
    out = v;
    p_ = q;
    return true;
  }

  // Up to `limit` groups separated by ':' into `out`; returns how many were read. Where at
  // least two groups' room is left, an IPv4 address is tried first; it fills two groups,
  // ends the list and sets `ipv4`. The list ends before the first separator that is not
  // followed by a group.
  usize read_groups(u16* out, usize limit, bool& ipv4) {
    for (usize i = 0; i < limit; ++i) {
      const u8* before = p_;
      if (i != 0 && !read_given(':')) return i;
      // An IPv4 address can only start here when the decimal digits that open it, and so the
      // hexadecimal ones, are one to three and followed by '.'.
      // The tests are combined without branches, since the digit count is unpredictable.
      DigitRun run = hex_run();
      const u8* after = p_ + run.len;
      u8 next = after != end_ ? *after : 0;
      if ((i + 1 < limit) & (run.len - 1 <= 2) & (next == '.')) {
        Ipv4Addr a;
        if (read_ipv4(a)) {
          out[i] = static_cast<u16>(a.to_bits() >> 16);
          out[i + 1] = static_cast<u16>(a.to_bits());
          ipv4 = true;
          return i + 2;
        }
      }
      if (run.len - 1 > 3) {
        p_ = before;
        return i;
      }
      out[i] = static_cast<u16>(run.value);
      p_ += run.len;
    }
    return limit;
  }

  const u8* p_;
  const u8* end_;
  const u8* readable_;
};

// The first `len` (at most 16) bytes at `src` in a vector whose other bytes are zero, read
// without touching a byte past them.
__m128i load_partial(const u8* src, usize len) {
  u64 lo = 0, hi = 0;
  if (len >= 8) {
    u64 last;
    ::std::memcpy(&lo, src, 8);
    ::std::memcpy(&last, src + len - 8, 8);
    if (len > 8) hi = last >> (8 * (16 - len));
  } else if (len >= 4) {
    u32 first, last;
    ::std::memcpy(&first, src, 4);
    ::std::memcpy(&last, src + len - 4, 4);
    lo = first | u64{last} << (8 * (len - 4));
  } else {
    for (usize i = 0; i < len; ++i) lo |= u64{src[i]} << (8 * i);
  }
  return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

// The text a parse reads: a text of at most Max bytes is copied into a buffer followed by
// zero bytes, so that the readers classify several bytes at once wherever they are; a longer
// text is read in place. The copy is made of whole 16-byte stores, which later loads of the
// same bytes can take straight from the store buffer.
template <usize Max>
class Input {
 public:
  explicit Input(Slice<u8> text) : text_(text) {
    if (text.len() > Max) return;
    usize full = text.len() / 16;
    for (usize k = 0; k < CHUNKS; ++k) {
      __m128i chunk = _mm_setzero_si128();
      if (k < full)
        chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + 16 * k));
      else if (k == full)
        chunk = load_partial(text.data() + 16 * k, text.len() % 16);
      _mm_store_si128(reinterpret_cast<__m128i*>(buf_ + 16 * k), chunk);
    }
    text_ = Slice<u8>(buf_, text.len());
    padding_ = PAD;
  }

  Parser parser() const {
    const u8* end = text_.data() + text_.len();
    return Parser(text_.data(), end, end + padding_);
  }

 private:
  static constexpr usize PAD = 20;  // at least the longest look-ahead of a reader
  static constexpr usize CHUNKS = (Max + PAD + 15) / 16;

  Slice<u8> text_;
  usize padding_ = 0;
  alignas(16) u8 buf_[16 * CHUNKS];
};

// Runs `read` over the whole of `text`: its value when it succeeds and consumes everything.
template <class T, usize Max, class Read>
core::result::Result<T, AddrParseError> parse_whole(Slice<u8> text, AddrKind kind, T value,
                                                    Read read) {
  Input<Max> input(text);
  Parser p = input.parser();
  if (read(p, value) && p.at_end()) return Ok(value);
  return Err(AddrParseError(kind));
}

// The longest texts worth copying: every IPv4 text (255.255.255.255), every IPv6 text
// (45 bytes with a dotted tail) and every socket address text without superfluous zeros.
constexpr usize IPV4_TEXT_MAX = 16;
constexpr usize IP_TEXT_MAX = 48;
constexpr usize SOCKET_TEXT_MAX = 64;

}  // namespace

namespace ip_addr {

core::result::Result<Ipv4Addr, AddrParseError> Ipv4Addr::parse_ascii(Slice<u8> b) {
  // No IPv4 text is longer than 255.255.255.255.
  if (b.len() > 15) return Err(AddrParseError(AddrKind::Ipv4));
  return parse_whole<Ipv4Addr, IPV4_TEXT_MAX>(
      b, AddrKind::Ipv4, Ipv4Addr(), [](Parser& p, Ipv4Addr& a) { return p.read_ipv4(a); });
}

core::result::Result<Ipv6Addr, AddrParseError> Ipv6Addr::parse_ascii(Slice<u8> b) {
  return parse_whole<Ipv6Addr, IP_TEXT_MAX>(b, AddrKind::Ipv6, Ipv6Addr(),
                                            [](Parser& p, Ipv6Addr& a) { return p.read_ipv6(a); });
}

core::result::Result<IpAddr, AddrParseError> IpAddr::parse_ascii(Slice<u8> b) {
  return parse_whole<IpAddr, IP_TEXT_MAX>(b, AddrKind::Ip, Ipv4Addr(), [](Parser& p, IpAddr& a) {
    const Parser start = p;
    Ipv4Addr v4;
    if (p.read_ipv4(v4) && p.at_end()) {
      a = v4;
      return true;
    }
    p = start;
    Ipv6Addr v6;
    if (p.read_ipv6(v6)) {
      a = v6;
      return true;
    }
    return false;
  });
}

}  // namespace ip_addr

namespace socket_addr {

core::result::Result<SocketAddrV4, AddrParseError> SocketAddrV4::parse_ascii(Slice<u8> b) {
  return parse_whole<SocketAddrV4, SOCKET_TEXT_MAX>(
      b, AddrKind::SocketV4, SocketAddrV4(Ipv4Addr(), 0),
      [](Parser& p, SocketAddrV4& a) { return p.read_socket_v4(a); });
}

core::result::Result<SocketAddrV6, AddrParseError> SocketAddrV6::parse_ascii(Slice<u8> b) {
  return parse_whole<SocketAddrV6, SOCKET_TEXT_MAX>(
      b, AddrKind::SocketV6, SocketAddrV6(Ipv6Addr(), 0, 0, 0),
      [](Parser& p, SocketAddrV6& a) { return p.read_socket_v6(a); });
}

core::result::Result<SocketAddr, AddrParseError> SocketAddr::parse_ascii(Slice<u8> b) {
  return parse_whole<SocketAddr, SOCKET_TEXT_MAX>(b, AddrKind::Socket, SocketAddrV4(Ipv4Addr(), 0),
                                                  [](Parser& p, SocketAddr& a) {
                                                    const Parser start = p;
                                                    SocketAddrV4 v4(Ipv4Addr(), 0);
                                                    if (p.read_socket_v4(v4) && p.at_end()) {
                                                      a = v4;
                                                      return true;
                                                    }
                                                    p = start;
                                                    SocketAddrV6 v6(Ipv6Addr(), 0, 0, 0);
                                                    if (p.read_socket_v6(v6)) {
                                                      a = v6;
                                                      return true;
                                                    }
                                                    return false;
                                                  });
}

}  // namespace socket_addr

}  // namespace vela::core::net

namespace vela::core::str::traits {

using namespace net;

core::result::Result<Ipv4Addr, AddrParseError> FromStr<Ipv4Addr>::from_str(Str s) {
  return Ipv4Addr::parse_ascii(s.as_bytes());
}
core::result::Result<Ipv6Addr, AddrParseError> FromStr<Ipv6Addr>::from_str(Str s) {
  return Ipv6Addr::parse_ascii(s.as_bytes());
}
core::result::Result<IpAddr, AddrParseError> FromStr<IpAddr>::from_str(Str s) {
  return IpAddr::parse_ascii(s.as_bytes());
}
core::result::Result<SocketAddrV4, AddrParseError> FromStr<SocketAddrV4>::from_str(Str s) {
  return SocketAddrV4::parse_ascii(s.as_bytes());
}
core::result::Result<SocketAddrV6, AddrParseError> FromStr<SocketAddrV6>::from_str(Str s) {
  return SocketAddrV6::parse_ascii(s.as_bytes());
}
core::result::Result<SocketAddr, AddrParseError> FromStr<SocketAddr>::from_str(Str s) {
  return SocketAddr::parse_ascii(s.as_bytes());
}

}  // namespace vela::core::str::traits

namespace vela::core::fmt {

namespace {

Str kind_name(net::AddrKind k) {
  switch (k) {
    case net::AddrKind::Ip:
      return "Ip";
    case net::AddrKind::Ipv4:
      return "Ipv4";
    case net::AddrKind::Ipv6:
      return "Ipv6";
    case net::AddrKind::Socket:
      return "Socket";
    case net::AddrKind::SocketV4:
      return "SocketV4";
    case net::AddrKind::SocketV6:
      return "SocketV6";
  }
  return "";
}

Str kind_message(net::AddrKind k) {
  switch (k) {
    case net::AddrKind::Ip:
      return "invalid IP address syntax";
    case net::AddrKind::Ipv4:
      return "invalid IPv4 address syntax";
    case net::AddrKind::Ipv6:
      return "invalid IPv6 address syntax";
    case net::AddrKind::Socket:
      return "invalid socket address syntax";
    case net::AddrKind::SocketV4:
      return "invalid IPv4 socket address syntax";
    case net::AddrKind::SocketV6:
      return "invalid IPv6 socket address syntax";
  }
  return "";
}

}  // namespace

Result Debug<net::AddrKind>::fmt(const net::AddrKind& kind, Formatter& f) {
  return f.write_str(kind_name(kind));
}

Result Display<net::AddrParseError>::fmt(const net::AddrParseError& e, Formatter& f) {
  return f.pad(kind_message(e.kind()));
}

Result Debug<net::AddrParseError>::fmt(const net::AddrParseError& e, Formatter& f) {
  net::AddrKind kind = e.kind();
  return f.debug_tuple_field1_finish("AddrParseError", kind);
}

}  // namespace vela::core::fmt
