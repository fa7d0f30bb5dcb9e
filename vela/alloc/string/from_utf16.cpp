// Strings from UTF-16.

#include "vela/alloc/string/from_utf16.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/str/decode_utf16.h"

namespace vela::alloc::string {

namespace {

using core::char_::decode::combine_surrogates;
using core::char_::decode::is_high_surrogate;
using core::char_::decode::is_low_surrogate;

constexpr char32_t REPLACEMENT = 0xFFFD;

// Appends the n units that `unit(i)` reads to `out`. An unpaired surrogate becomes U+FFFD
// when `lossy`, otherwise it stops the decoding with false.
template <class Unit>
bool decode_into(String& out, usize n, Unit unit, bool lossy) {
  usize i = 0;
  while (i < n) {
    // The index moves on with the read, so below `i` names the next unit, and `i < n` keeps a high
    // surrogate at the end from reading past the input.
    const u16 u = unit(i++);
    if (u < 0xD800 || u > 0xDFFF) {
      out.push(static_cast<char32_t>(u));
    } else if (is_high_surrogate(u) && i < n && is_low_surrogate(unit(i))) {
      // Uses up the second unit too: 0xD83D 0xDE00 becomes the single character U+1F600.
      out.push(combine_surrogates(u, unit(i++)));
    } else if (lossy) {
      // Only the unpaired unit is used up: after 0xD83D 0x62 the 0x62 is read on its own next and
      // stays 'b'.
      out.push(REPLACEMENT);
    } else {
      // `out` keeps what was decoded so far; the strict callers drop it.
      return false;
    }
  }
  return true;
}

template <bool Big>
u16 unit_from_bytes(const u8* p, usize i) {
  const u8 a = p[2 * i], b = p[2 * i + 1];
  // Bytes 0xD8 0x3D give 0xD83D when Big, 0x3DD8 otherwise.
  return Big ? static_cast<u16>(a << 8 | b) : static_cast<u16>(b << 8 | a);
}

template <bool Big>
core::result::Result<String, FromUtf16Error> from_bytes(Slice<u8> bytes) {
  // Checked first, because the halved count below would silently leave out a last odd byte.
  if (bytes.len() % 2 != 0) return Err(FromUtf16Error{});
  const u8* p = bytes.data();
  // One byte per unit is exact for ASCII; other text takes up to three per unit, so `out` may
  // still grow.
  String out = String::with_capacity(bytes.len() / 2);
  if (!decode_into(
          out, bytes.len() / 2, [p](usize i) { return unit_from_bytes<Big>(p, i); }, false))
    return Err(FromUtf16Error{});
  return Ok(::std::move(out));
}

template <bool Big>
String from_bytes_lossy(Slice<u8> bytes) {
  const u8* p = bytes.data();
  String out = String::with_capacity(bytes.len() / 2);
  // The result can be ignored: with `lossy` true decode_into never returns false.
  decode_into(
      out, bytes.len() / 2, [p](usize i) { return unit_from_bytes<Big>(p, i); }, true);
  // The loop covers whole pairs only, so little-endian 0x61 0x00 0x62 gives 'a' and then this
  // U+FFFD for the 0x62.
  if (bytes.len() % 2 != 0) out.push(REPLACEMENT);
  return out;
}

}  // namespace

core::result::Result<String, FromUtf16Error> from_utf16(Slice<u16> units) {
  String out = String::with_capacity(units.len());
  if (!decode_into(
          out, units.len(), [&units](usize i) { return units[i]; }, false))
    return Err(FromUtf16Error{});
  return Ok(::std::move(out));
}

String from_utf16_lossy(Slice<u16> units) {
  String out = String::with_capacity(units.len());
  decode_into(
      out, units.len(), [&units](usize i) { return units[i]; }, true);
  return out;
}

core::result::Result<String, FromUtf16Error> from_utf16le(Slice<u8> bytes) {
  return from_bytes<false>(bytes);
}
core::result::Result<String, FromUtf16Error> from_utf16be(Slice<u8> bytes) {
  return from_bytes<true>(bytes);
}
String from_utf16le_lossy(Slice<u8> bytes) {
  return from_bytes_lossy<false>(bytes);
}
String from_utf16be_lossy(Slice<u8> bytes) {
  return from_bytes_lossy<true>(bytes);
}

}  // namespace vela::alloc::string

namespace vela::core::fmt {

Result Display<::vela::alloc::string::FromUtf16Error>::fmt(
    const ::vela::alloc::string::FromUtf16Error&, Formatter& f) {
  return f.pad("invalid utf-16: lone surrogate found");
}

Result Debug<::vela::alloc::string::FromUtf16Error>::fmt(
    const ::vela::alloc::string::FromUtf16Error&, Formatter& f) {
  // The unit value prints as the inner (), which gives FromUtf16Error(()).
  const Unit unit{};
  return f.debug_tuple_field1_finish("FromUtf16Error", unit);
}

}  // namespace vela::core::fmt
