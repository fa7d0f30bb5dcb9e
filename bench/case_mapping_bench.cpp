// Lowercasing and uppercasing about 1 KiB of Greek and of Cyrillic text beside glibc's towlower
// and towupper (in the C.UTF-8 locale), each side reading UTF-8 and writing a new UTF-8 text.
//
// The library applies the full mappings and the final-sigma rule; the texts are chosen so that
// the simple mappings of the C library give the same result (capital sigma only at the start
// of a word, no character with a multi-character mapping), and the texts of both sides are
// compared before the benchmarks run.
#include <benchmark/benchmark.h>

#include <wctype.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "vela/alloc/str/case_conversion.h"

namespace {

// Whole sentences repeated, cut at the last character boundary within 1024 bytes.
std::string kib_of(const char* sentences) {
  std::string s;
  while (s.size() < 1024) s += sentences;
  size_t n = 1024;
  while ((static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
  return s.substr(0, n);
}

const char* const GREEK =
    "Η ελληνική γλώσσα είναι μία από τις αρχαιότερες γλώσσες της Ευρώπης. Σήμερα τη μιλούν "
    "περίπου δεκατρία εκατομμύρια άνθρωποι στην Ελλάδα και στην Κύπρο. Το αλφάβητο έχει είκοσι "
    "τέσσερα γράμματα, κεφαλαία και πεζά. Πολλές λέξεις της επιστήμης, όπως φιλοσοφία, "
    "δημοκρατία και αστρονομία, έχουν ελληνική ρίζα. ";
const char* const CYRILLIC =
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Москва является столицей России "
    "и крупнейшим городом страны. В городе много парков, музеев и театров. Зимой здесь холодно, "
    "а летом тепло и солнечно. ";

// One character of valid UTF-8 at p, advancing p.
inline char32_t decode(const unsigned char*& p) {
  unsigned b = *p++;
  if (b < 0x80) return b;
  if (b < 0xE0) return ((b & 0x1F) << 6) | (*p++ & 0x3F);
  if (b < 0xF0) {
    char32_t c = ((b & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
    p += 2;
    return c;
  }
  char32_t c = ((b & 0x07) << 18) | ((p[0] & 0x3F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  p += 3;
  return c;
}

inline char* encode(char32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The C library's simple mapping of every character into a new buffer.
struct Converted {
  std::unique_ptr<char[]> bytes;
  size_t len;
};
template <wint_t (*Map)(wint_t)>
Converted c_library(const std::string& in) {
  // A simple mapping at most lengthens a character from two bytes to three.
  Converted out{std::unique_ptr<char[]>(new char[in.size() * 3 / 2 + 4]), 0};
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  char* o = out.bytes.get();
  while (p < end) o = encode(static_cast<char32_t>(Map(static_cast<wint_t>(decode(p)))), o);
  out.len = static_cast<size_t>(o - out.bytes.get());
  return out;
}

// Every word with a capital first letter: the text to lowercase.
std::string title_case(const std::string& in) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  bool start = true;
  char buf[4];
  while (p < end) {
    char32_t c = decode(p);
    if (start && iswalpha(static_cast<wint_t>(c))) c = static_cast<char32_t>(towupper(c));
    start = c == U' ';
    out.append(buf, encode(c, buf));
  }
  return out;
}

struct Texts {
  std::string greek, cyrillic, greek_title, cyrillic_title;
};
const Texts& texts() {
  static const Texts t = [] {
    if (!std::setlocale(LC_ALL, "C.UTF-8")) {
      std::fprintf(stderr, "the C.UTF-8 locale is not available\n");
      std::exit(1);
    }
    Texts t;
    t.greek = kib_of(GREEK);
    t.cyrillic = kib_of(CYRILLIC);
    t.greek_title = title_case(t.greek);
    t.cyrillic_title = title_case(t.cyrillic);
    return t;
  }();
  return t;
}

template <vela::String (*Convert)(vela::Str)>
void vela_side(benchmark::State& state, const std::string& in) {
  for (auto _ : state) {
    vela::String out = Convert(vela::Str(in.data(), in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
template <wint_t (*Map)(wint_t)>
void c_side(benchmark::State& state, const std::string& in) {
  for (auto _ : state) {
    Converted out = c_library<Map>(in);
    benchmark::DoNotOptimize(out.bytes.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void greek_lower_vela(benchmark::State& s) {
  vela_side<vela::alloc::str::to_lowercase>(s, texts().greek_title);
}
void greek_lower_towlower(benchmark::State& s) {
  c_side<towlower>(s, texts().greek_title);
}
void greek_upper_vela(benchmark::State& s) {
  vela_side<vela::alloc::str::to_uppercase>(s, texts().greek);
}
void greek_upper_towupper(benchmark::State& s) {
  c_side<towupper>(s, texts().greek);
}
void cyrillic_lower_vela(benchmark::State& s) {
  vela_side<vela::alloc::str::to_lowercase>(s, texts().cyrillic_title);
}
void cyrillic_lower_towlower(benchmark::State& s) {
  c_side<towlower>(s, texts().cyrillic_title);
}
void cyrillic_upper_vela(benchmark::State& s) {
  vela_side<vela::alloc::str::to_uppercase>(s, texts().cyrillic);
}
void cyrillic_upper_towupper(benchmark::State& s) {
  c_side<towupper>(s, texts().cyrillic);
}

// Both sides of every job give the same text.
void check_same_texts() {
  const Texts& t = texts();
  struct Job {
    const std::string& in;
    bool lower;
  };
  for (const Job& j : {Job{t.greek_title, true}, Job{t.greek, false}, Job{t.cyrillic_title, true},
                       Job{t.cyrillic, false}}) {
    vela::Str in(j.in.data(), j.in.size());
    vela::String ours =
        j.lower ? vela::alloc::str::to_lowercase(in) : vela::alloc::str::to_uppercase(in);
    Converted theirs = j.lower ? c_library<towlower>(j.in) : c_library<towupper>(j.in);
    if (ours.len() != theirs.len || std::memcmp(ours.data(), theirs.bytes.get(), theirs.len) != 0) {
      std::fprintf(stderr, "the two sides differ on %.40s...\n", j.in.c_str());
      std::exit(1);
    }
  }
}

}  // namespace

#define JOB(job, impl) BENCHMARK(job##_##impl)->Name(#job "/" #impl)
JOB(greek_lower, vela);
JOB(greek_lower, towlower);
JOB(greek_upper, vela);
JOB(greek_upper, towupper);
JOB(cyrillic_lower, vela);
JOB(cyrillic_lower, towlower);
JOB(cyrillic_upper, vela);
JOB(cyrillic_upper, towupper);

int main(int argc, char** argv) {
  check_same_texts();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
