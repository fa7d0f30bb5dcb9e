// libFuzzer target: the address parser and the address text forms.
//
// The input, as text, goes to the parser of each of the six address types, whose verdict and
// value must match a reference: glibc's inet_pton for the addresses themselves, with the
// bracket, scope-id and port syntax around it checked by hand. Whatever parses must display
// as a text that parses back to the same value. The first bytes of the input, read as an
// address value, must display as inet_ntop shows it (apart from the IPv4-compatible form,
// which inet_ntop writes with a dotted tail and the library in hexadecimal groups) and pad
// as a whole.
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run addr_parse
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "vela/core/net/socket_addr.h"
#include "vela/format.h"

namespace {

using namespace vela::core::net;

// The reference: what each type should make of `text`.

std::optional<Ipv4Addr> ref_ipv4(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  unsigned char b[4];
  if (inet_pton(AF_INET, text.c_str(), b) != 1) return std::nullopt;
  return Ipv4Addr(b[0], b[1], b[2], b[3]);
}

std::optional<Ipv6Addr> ref_ipv6(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  unsigned char b[16];
  if (inet_pton(AF_INET6, text.c_str(), b) != 1) return std::nullopt;
  vela::Array<vela::u8, 16> o{};
  std::memcpy(o.items, b, 16);
  return Ipv6Addr::from_octets(o);
}

// A non-empty run of decimal digits, of any length, whose value is at most `max`.
std::optional<uint64_t> ref_decimal(const std::string& text, uint64_t max) {
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > max) return std::nullopt;
  }
  return v;
}

// address:port, split at the last ':'.
std::optional<SocketAddrV4> ref_socket_v4(const std::string& text) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  auto ip = ref_ipv4(text.substr(0, colon));
  auto port = ref_decimal(text.substr(colon + 1), 0xFFFF);
  if (!ip || !port) return std::nullopt;
  return SocketAddrV4(*ip, static_cast<vela::u16>(*port));
}

// [address%scope]:port, the scope optional.
std::optional<SocketAddrV6> ref_socket_v6(const std::string& text) {
  if (text.empty() || text[0] != '[') return std::nullopt;
  size_t close = text.find(']');
  if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
    return std::nullopt;
  std::string inside = text.substr(1, close - 1);
  uint64_t scope = 0;
  size_t percent = inside.find('%');
  if (percent != std::string::npos) {
    auto s = ref_decimal(inside.substr(percent + 1), 0xFFFFFFFF);
    if (!s) return std::nullopt;
    scope = *s;
    inside.resize(percent);
  }
  auto ip = ref_ipv6(inside);
  auto port = ref_decimal(text.substr(close + 2), 0xFFFF);
  if (!ip || !port) return std::nullopt;
  return SocketAddrV6(*ip, static_cast<vela::u16>(*port), 0, static_cast<vela::u32>(scope));
}

std::string S(const vela::String& s) {
  return std::string(s.data(), s.len());
}

// Display, then parse back as the same type: the same value.
template <class T>
void check_round_trip(const T& value) {
  vela::String text = vela::format("{}", value);
  auto back = vela::parse<T>(vela::Str(text.data(), text.len()));
  if (!back.is_ok() || !(*back == value)) __builtin_trap();
  // Debug writes the same text; a width pads the text as a whole.
  if (S(vela::format("{:?}", value)) != S(text)) __builtin_trap();
  std::string padded = S(vela::format("{:>70}", value));
  if (padded != std::string(70 - text.len(), ' ') + S(text)) __builtin_trap();
}

// The library's verdict for T on `text` against the reference's.
template <class T>
void check_parse(const std::string& text, const std::optional<T>& want, AddrKind kind) {
  auto got = vela::parse<T>(vela::Str(text.data(), text.size()));
  if (got.is_ok() != want.has_value()) __builtin_trap();
  if (got.is_err()) {
    if (got.error().kind() != kind) __builtin_trap();
    return;
  }
  if (!(*got == *want)) __builtin_trap();
  check_round_trip(*got);
}

// Display of values made from raw bytes against inet_ntop.
void check_display(const uint8_t* data, size_t size) {
  if (size < 16 + 2 + 4) return;
  Ipv4Addr v4(data[0], data[1], data[2], data[3]);
  char want[INET6_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, data, want, sizeof(want))) __builtin_trap();
  if (S(vela::format("{}", v4)) != want) __builtin_trap();

  vela::Array<vela::u8, 16> o{};
  std::memcpy(o.items, data, 16);
  Ipv6Addr v6 = Ipv6Addr::from_octets(o);
  if (!inet_ntop(AF_INET6, data, want, sizeof(want))) __builtin_trap();
  std::string got = S(vela::format("{}", v6));
  auto seg = v6.segments();
  bool compatible = seg[0] == 0 && seg[1] == 0 && seg[2] == 0 && seg[3] == 0 && seg[4] == 0 &&
                    seg[5] == 0 && seg[6] != 0;
  if (!compatible && got != want) __builtin_trap();

  vela::u16 port = static_cast<vela::u16>(data[16] << 8 | data[17]);
  vela::u32 scope;
  std::memcpy(&scope, data + 18, 4);
  check_round_trip(v4);
  check_round_trip(v6);
  check_round_trip(SocketAddr(SocketAddrV4(v4, port)));
  check_round_trip(SocketAddr(SocketAddrV6(v6, port, 0, scope)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto v4 = ref_ipv4(text);
  auto v6 = ref_ipv6(text);
  auto s4 = ref_socket_v4(text);
  auto s6 = ref_socket_v6(text);
  check_parse<Ipv4Addr>(text, v4, AddrKind::Ipv4);
  check_parse<Ipv6Addr>(text, v6, AddrKind::Ipv6);
  check_parse<IpAddr>(text,
                      v4   ? std::optional<IpAddr>(*v4)
                      : v6 ? std::optional<IpAddr>(*v6)
                           : std::nullopt,
                      AddrKind::Ip);
  check_parse<SocketAddrV4>(text, s4, AddrKind::SocketV4);
  check_parse<SocketAddrV6>(text, s6, AddrKind::SocketV6);
  check_parse<SocketAddr>(text,
                          s4   ? std::optional<SocketAddr>(*s4)
                          : s6 ? std::optional<SocketAddr>(*s6)
                               : std::nullopt,
                          AddrKind::Socket);
  check_display(data, size);
  return 0;
}
