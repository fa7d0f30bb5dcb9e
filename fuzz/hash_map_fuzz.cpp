// libFuzzer target: the hash map against std::unordered_map (tests/hash/map_model.h), with
// the operations and keys taken from the input.
//
// The first byte chooses the hasher (five hash values for every key, sixteen keys per group
// start, or well mixed), whether keys or values are Strings, and the key range; every further
// three bytes are one operation and its argument. Each operation is checked against the model
// as it runs and the whole content is compared at the end; any disagreement aborts.
//
//   clang++ -std=gnu++20 -g -O1 -fsanitize=fuzzer,address,undefined -I.
//     fuzz/hash_map_fuzz.cpp -Lbuild -lvela -Wl,-rpath,build -o hash_map_fuzz
//   ./hash_map_fuzz fuzz/corpus/hash_map_fuzz
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/hash/map_model.h"
#include "tests/hash/test_hashers.h"

namespace {

using vela::String;
using vela::u64;
using vela::test::HashKind;
using vela::test::TestBuild;

template <class K, class V, class S>
void drive(const uint8_t* in, size_t size, u64 key_range) {
  vela::test::MapModel<K, V, S> m(key_range);
  for (size_t i = 0; i + 3 <= size; i += 3) {
    const u64 arg = u64(in[i + 1]) | u64(in[i + 2]) << 8 | u64(in[i + 1] ^ in[i + 2]) << 20;
    if (!m.step(in[i], arg)) {
      fprintf(stderr, "hash map fuzz: %s\n", m.failure().c_str());
      abort();
    }
  }
  if (!m.check_all()) {
    fprintf(stderr, "hash map fuzz: %s\n", m.failure().c_str());
    abort();
  }
}

template <HashKind Kind>
void with_hasher(uint8_t mode, const uint8_t* in, size_t size) {
  // Few hash values make every operation a walk over all keys: keep that range small.
  const u64 range = Kind == HashKind::Few ? 8 + (mode >> 3) % 32 : 16 + (mode >> 3) * 64;
  if (mode & 4) {
    drive<String, u64, TestBuild<Kind>>(in, size, range);
  } else {
    drive<u64, String, TestBuild<Kind>>(in, size, range);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = in[0];
  switch (mode % 3) {
    case 0:
      with_hasher<HashKind::Few>(mode, in + 1, size - 1);
      break;
    case 1:
      with_hasher<HashKind::Clustered>(mode, in + 1, size - 1);
      break;
    default:
      with_hasher<HashKind::Mixed>(mode, in + 1, size - 1);
      break;
  }
  return 0;
}
