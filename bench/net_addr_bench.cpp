// IP address parsing and display beside glibc's inet_pton and inet_ntop.
//
// Each job is named "<job>/<implementation>"; every iteration converts one address of a fixed
// pseudo-random set, so the times are per conversion. IPv4 addresses have octets of one, two
// and three digits equally often; IPv6 addresses are a mix of full eight-group addresses,
// addresses with a run of zeros to compress, and IPv4-mapped addresses.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/buffer_sink.h"
#include "vela/core/net/ip_addr.h"
#include "vela/format.h"

namespace {

using vela::core::net::Ipv4Addr;
using vela::core::net::Ipv6Addr;

constexpr size_t N = 4096;  // a power of two, so the index wraps with a mask

std::vector<Ipv4Addr> make_ipv4() {
  // The fixed seed yields the same addresses on every run, so timings can be compared between runs
  // and implementations.
  std::mt19937_64 rng(4);
  std::vector<Ipv4Addr> v;
  auto octet = [&]() -> vela::u8 {
    static const int lo[] = {0, 10, 100}, span[] = {10, 90, 156};
    // Picks the digit count first, then a value within it: k = 0 gives 0 to 9, k = 1 gives 10 to
    // 99, k = 2 gives 100 to 255. A uniform octet would have three digits in 156 of 256 cases.
    int k = static_cast<int>(rng() % 3);
    return static_cast<vela::u8>(lo[k] + static_cast<int>(rng() % span[k]));
  };
  while (v.size() < N) v.emplace_back(octet(), octet(), octet(), octet());
  return v;
}

std::vector<Ipv6Addr> make_ipv6() {
  std::mt19937_64 rng(6);
  std::vector<Ipv6Addr> v;
  while (v.size() < N) {
    vela::Array<vela::u16, 8> s{};
    // The shift is 48 to 63, which leaves the top 16 down to 1 bits of the random word; groups
    // thus vary in length from one to four hex digits, and the value always fits in a u16.
    for (auto& x : s) x = static_cast<vela::u16>(rng() >> (rng() % 16 + 48));
    // The kind follows the index, so the three kinds alternate evenly through the set: 1366 full
    // addresses and 1365 of each other kind.
    switch (v.size() % 3) {
      case 0:  // full
        break;
      case 1: {  // a run of zeros, as in 2001:db8::1
        // start is 0 to 5 and len is 2 to 8 - start, so the run has at least two groups and ends
        // within the address: start = 5 allows len 2 or 3, reaching group 7 at most.
        size_t start = rng() % 6, len = 2 + rng() % (7 - start);
        for (size_t i = start; i < start + len && i < 8; ++i) s[i] = 0;
        break;
      }
      default:  // IPv4-mapped
        // Groups 6 and 7 keep their random bits and hold the embedded IPv4 address.
        for (size_t i = 0; i < 5; ++i) s[i] = 0;
        s[5] = 0xFFFF;
    }
    v.push_back(Ipv6Addr::from_segments(s));
  }
  return v;
}

const std::vector<Ipv4Addr>& ipv4_values() {
  // Built once on the first call and then shared, so the library and its peer convert the very
  // same values.
  static const std::vector<Ipv4Addr> v = make_ipv4();
  return v;
}
const std::vector<Ipv6Addr>& ipv6_values() {
  static const std::vector<Ipv6Addr> v = make_ipv6();
  return v;
}

// The texts of the values, NUL-terminated for inet_pton.
template <class T>
std::vector<std::string> texts_of(const std::vector<T>& values) {
  std::vector<std::string> out;
  for (const T& a : values) {
    // The library's own formatter produces the input for both parsers. The copy into std::string
    // uses the explicit length and adds the terminator.
    vela::String s = vela::format("{}", a);
    out.emplace_back(s.data(), s.len());
  }
  return out;
}
const std::vector<std::string>& ipv4_texts() {
  static const std::vector<std::string> v = texts_of(ipv4_values());
  return v;
}
const std::vector<std::string>& ipv6_texts() {
  static const std::vector<std::string> v = texts_of(ipv6_values());
  return v;
}

template <class T>
void parse_vela(benchmark::State& state, const std::vector<std::string>& texts) {
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division: 4096 & 4095 is 0. It relies on the vector
    // holding exactly N entries.
    const std::string& s = texts[i++ & (N - 1)];
    // The view is built from pointer and length, whereas inet_pton below has to find the end of
    // the text by its terminator.
    auto r = vela::parse<T>(vela::Str(s.data(), s.size()));
    benchmark::DoNotOptimize(r);
  }
}

// Size must match Family, because inet_pton writes 4 bytes for AF_INET and 16 for AF_INET6 without
// being told the buffer's size.
template <int Family, size_t Size>
void parse_inet_pton(benchmark::State& state, const std::vector<std::string>& texts) {
  size_t i = 0;
  unsigned char out[Size];
  for (auto _ : state) {
    const std::string& s = texts[i++ & (N - 1)];
    int r = inet_pton(Family, s.c_str(), out);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out);
  }
}

template <class T>
void display_vela(benchmark::State& state, const std::vector<T>& values) {
  size_t i = 0;
  BufferSink sink;
  for (auto _ : state) {
    // Starts each address from an empty sink, so output does not pile up over the iterations.
    sink.len = 0;
    auto r = vela::write(sink, "{}", values[i++ & (N - 1)]);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(sink.buf);
  }
}

template <int Family, class T>
void display_inet_ntop(benchmark::State& state, const std::vector<T>& values) {
  size_t i = 0;
  // INET6_ADDRSTRLEN covers the longest IPv6 text with its terminator, so the same buffer also
  // fits IPv4.
  char buf[INET6_ADDRSTRLEN];
  for (auto _ : state) {
    const T& a = values[i++ & (N - 1)];
    // The named local keeps the bytes alive for the inet_ntop call; fetching them is part of the
    // timed work.
    auto octets = a.octets();
    const char* r = inet_ntop(Family, octets.data(), buf, sizeof(buf));
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(buf);
  }
}

void parse_ipv4_vela(benchmark::State& s) {
  // The texts are an argument, so they are generated and formatted before the timing loop starts.
  parse_vela<Ipv4Addr>(s, ipv4_texts());
}
void parse_ipv4_inet_pton(benchmark::State& s) {
  parse_inet_pton<AF_INET, 4>(s, ipv4_texts());
}
void parse_ipv6_vela(benchmark::State& s) {
  parse_vela<Ipv6Addr>(s, ipv6_texts());
}
void parse_ipv6_inet_pton(benchmark::State& s) {
  parse_inet_pton<AF_INET6, 16>(s, ipv6_texts());
}
void display_ipv4_vela(benchmark::State& s) {
  display_vela(s, ipv4_values());
}
void display_ipv4_inet_ntop(benchmark::State& s) {
  display_inet_ntop<AF_INET>(s, ipv4_values());
}
void display_ipv6_vela(benchmark::State& s) {
  display_vela(s, ipv6_values());
}
void display_ipv6_inet_ntop(benchmark::State& s) {
  display_inet_ntop<AF_INET6>(s, ipv6_values());
}

BENCHMARK(parse_ipv4_vela)->Name("parse_ipv4/vela");
BENCHMARK(parse_ipv4_inet_pton)->Name("parse_ipv4/inet_pton");
BENCHMARK(parse_ipv6_vela)->Name("parse_ipv6/vela");
BENCHMARK(parse_ipv6_inet_pton)->Name("parse_ipv6/inet_pton");
BENCHMARK(display_ipv4_vela)->Name("display_ipv4/vela");
BENCHMARK(display_ipv4_inet_ntop)->Name("display_ipv4/inet_ntop");
BENCHMARK(display_ipv6_vela)->Name("display_ipv6/vela");
BENCHMARK(display_ipv6_inet_ntop)->Name("display_ipv6/inet_ntop");

}  // namespace

BENCHMARK_MAIN();
