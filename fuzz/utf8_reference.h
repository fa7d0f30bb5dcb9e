// A plain reference decoder: the differential unit tests and the utf8 fuzz targets compare
// validation and lossy decoding against it.
//
// It works from the bit patterns and the code point ranges of UTF-8 rather than from lead
// byte tables: a prefix of bytes is viable when some scalar value's encoding starts with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace utf8_reference {

// The sequence length a lead byte announces by its bit pattern, 0 when it is no lead byte.
inline int lead_length(uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

// Whether p[0..k) is the start of the encoding of some scalar value.
inline bool viable(const uint8_t* p, int k) {
  int len = lead_length(p[0]);
  if (len == 0 || k > len) return false;
  uint32_t value = len == 1 ? p[0] : p[0] & (0x7F >> len);
  for (int i = 1; i < k; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
    value = value << 6 | (p[i] & 0x3F);
  }
  int missing = 6 * (len - k);
  uint32_t lo = value << missing, hi = lo + ((1u << missing) - 1);
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  static const uint32_t kMax[5] = {0, 0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
  uint32_t a = lo > kMin[len] ? lo : kMin[len];
  uint32_t b = hi < kMax[len] ? hi : kMax[len];
  if (a > b) return false;
  // Some value in [a, b] must lie outside the surrogates.
  return !(a >= 0xD800 && b <= 0xDFFF);
}

// The longest viable prefix at p (0 to 4 bytes, at most `avail`).
inline int viable_prefix(const uint8_t* p, size_t avail) {
  int k = 0;
  while (k < 4 && static_cast<size_t>(k) < avail && viable(p, k + 1)) ++k;
  return k;
}

struct Failure {
  size_t valid_up_to;
  std::optional<uint8_t> error_len;
};

inline std::optional<Failure> validate(const std::vector<uint8_t>& v) {
  size_t i = 0;
  while (i < v.size()) {
    int k = viable_prefix(v.data() + i, v.size() - i);
    if (k == 0) return Failure{i, 1};
    int len = lead_length(v[i]);
    if (k == len) {
      i += len;
      continue;
    }
    if (i + k == v.size()) return Failure{i, std::nullopt};
    return Failure{i, static_cast<uint8_t>(k)};
  }
  return std::nullopt;
}

// One U+FFFD for every maximal invalid subpart.
inline std::string lossy(const std::vector<uint8_t>& v) {
  std::string out;
  size_t i = 0;
  while (i < v.size()) {
    int k = viable_prefix(v.data() + i, v.size() - i);
    int len = lead_length(v[i]);
    if (k > 0 && k == len) {
      out.append(reinterpret_cast<const char*>(v.data() + i), len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += k == 0 ? 1 : k;
    }
  }
  return out;
}

}  // namespace utf8_reference
