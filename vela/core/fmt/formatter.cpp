/*
 * Fits text and numbers to the requested width, precision, fill and alignment and sends them to
 * the sink. A method that pads works out how many characters its content takes, has write_padding
 * put out the fill that goes before it, writes the content and then writes the PostPadding it was
 * handed back; without that last step the fill on the right would be lost. Zero padding swaps in a
 * '0' fill and right alignment for the one number.
 */
#include "vela/core/fmt/formatter.h"

#include "vela/core/fmt/arguments.h"
#include "vela/core/num/fmt/formatted.h"
#include "vela/core/str/count.h"

namespace vela::core::fmt {

namespace {

// The length of the UTF-8 sequence that starts with `lead`.
constexpr usize char_len_from_lead(u8 lead) {
  // Holds only at the start of a character: 0xC3 gives 2 and 0xE2 gives 3, but a continuation byte
  // such as 0xA9 would also count as 2.
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Writes `n` copies of `c`; padding is short, so one write per character is cheap enough and
// keeps the engine free of buffers.
Result write_fill(Formatter& f, char32_t c, u16 n) {
  for (u16 i = 0; i < n; ++i) VELA_FMT_TRY(f.write_char(c));
  return ok();
}

constexpr char ZEROES[] =
    "0000000000000000000000000000000000000000000000000000000000000000";  // 64 of them
static_assert(sizeof(ZEROES) == 65);

}  // namespace

Result PostPadding::write(Formatter& f) const {
  return write_fill(f, fill, padding);
}

Result Formatter::write_fmt(const Arguments& args) {
  return core::fmt::write(*out_, args);
}

core::result::Result<PostPadding, Error> Formatter::write_padding(u16 n, Alignment default_align) {
  u32 a = (options_.flags & flags::ALIGN_MASK) >> flags::ALIGN_SHIFT;
  // The value 3 means that no alignment was chosen, so the caller's default holds: left for text,
  // right for numbers.
  Alignment align = a == 3 ? default_align : static_cast<Alignment>(a);
  u16 pre = 0;
  switch (align) {
    case Alignment::Left:
      pre = 0;
      break;
    case Alignment::Right:
      pre = n;
      break;
    case Alignment::Center:
      // An odd count leaves the extra fill on the right: 5 gives 2 before and 3 after.
      pre = n / 2;
      break;
  }
  char32_t c = fill();
  if (write_fill(*this, c, pre).is_err()) return core::result::Err(Error{});
  return core::result::Ok(PostPadding{c, static_cast<u16>(n - pre)});
}

Result Formatter::write_padded_text(Str s, usize chars) {
  // Width counts characters, so chars comes in apart from the byte length. Returning here also
  // keeps the subtraction below from wrapping.
  if (chars >= options_.width) return write_str(s);
  auto post = write_padding(static_cast<u16>(options_.width - chars), Alignment::Left);
  if (post.is_err()) return err();
  VELA_FMT_TRY(write_str(s));
  return post->write(*this);
}

Result Formatter::pad(Str s) {
  if (!(options_.flags & (flags::WIDTH | flags::PRECISION))) return write_str(s);
  if (options_.flags & flags::PRECISION) {
    // Keep at most `precision` characters; the lead byte of each tells its length.
    usize i = 0, n = 0;
    // With precision 2, "aéb" takes i to 1 and then 3, so the cut keeps three bytes and does not
    // split the é; n is then the character count for the width.
    while (n < options_.precision && i < s.len()) {
      i += char_len_from_lead(s.byte(i));
      ++n;
    }
    if (i > s.len()) i = s.len();
    return write_padded_text(s.unchecked_to(i), n);
  }
  return write_padded_text(s, core::str::count::count_chars(s));
}

// With width 8, a negative number, the alternate flag, prefix 0x and digits 2a, the total is 5 and
// the padding 3: right alignment gives three fills and then -0x2a, zero padding gives -0x0002a.
Result Formatter::pad_integral(bool is_nonnegative, Str prefix, Str digits) {
  usize total = digits.len();
  char32_t sign = 0;
  if (!is_nonnegative) {
    sign = U'-';
    ++total;
  } else if (options_.flags & flags::SIGN_PLUS) {
    sign = U'+';
    ++total;
  }
  bool use_prefix = options_.flags & flags::ALTERNATE;
  if (use_prefix) total += core::str::count::count_chars(prefix);

  auto write_prefix = [&]() -> Result {
    if (sign) VELA_FMT_TRY(write_char(sign));
    if (use_prefix) VELA_FMT_TRY(write_str(prefix));
    return ok();
  };

  if (total >= options_.width) {
    VELA_FMT_TRY(write_prefix());
    return write_str(digits);
  }
  u16 padding = static_cast<u16>(options_.width - total);
  if (options_.flags & flags::SIGN_AWARE_ZERO_PAD) {
    // Zeros go between the sign and prefix and the digits; the placeholder's own fill and
    // alignment play no part.
    FormattingOptions saved = options_;
    options_.flags = flags::with_align(flags::with_fill(options_.flags, U'0'), Alignment::Right);
    VELA_FMT_TRY(write_prefix());
    auto post = write_padding(padding, Alignment::Right);
    if (post.is_err()) return err();
    VELA_FMT_TRY(write_str(digits));
    VELA_FMT_TRY(post->write(*this));
    options_ = saved;
    return ok();
  }
  auto post = write_padding(padding, Alignment::Right);
  if (post.is_err()) return err();
  VELA_FMT_TRY(write_prefix());
  VELA_FMT_TRY(write_str(digits));
  return post->write(*this);
}

Result Formatter::pad_number_parts(const num::fmt::Formatted& formatted) {
  if (options_.width == 0) return write_number_parts(formatted);
  FormattingOptions saved = options_;
  num::fmt::Formatted copy = formatted;
  usize width = options_.width;
  if (options_.flags & flags::SIGN_AWARE_ZERO_PAD) {
    // The sign goes before the zeros, so it is written first and taken out of the count.
    VELA_FMT_TRY(write_str(copy.sign));
    // With width 8, sign - and parts that read 1.5, the width falls to 7 and the length is 3, so
    // four zeros follow the sign: -00001.5.
    width = width > copy.sign.len() ? width - copy.sign.len() : 0;
    // Without this, write_number_parts would write the sign a second time.
    copy.sign = Str();
    options_.flags = flags::with_align(flags::with_fill(options_.flags, U'0'), Alignment::Right);
  }
  usize len = copy.len();
  Result r = ok();
  if (width <= len) {
    r = write_number_parts(copy);
  } else {
    auto post = write_padding(static_cast<u16>(width - len), Alignment::Right);
    if (post.is_err()) return err();
    VELA_FMT_TRY(write_number_parts(copy));
    r = post->write(*this);
  }
  options_ = saved;
  return r;
}

Result Formatter::write_number_parts(const num::fmt::Formatted& formatted) {
  if (!formatted.sign.is_empty()) VELA_FMT_TRY(write_str(formatted.sign));
  for (const num::fmt::Part& part : formatted.parts) {
    switch (part.kind()) {
      case num::fmt::Part::Kind::Zero: {
        usize n = part.zeros();
        // 130 zeros go out as 64, 64 and 2; exactly 64 skip the loop and leave in the write below.
        while (n > 64) {
          VELA_FMT_TRY(write_str(Str(ZEROES, 64)));
          n -= 64;
        }
        if (n > 0) VELA_FMT_TRY(write_str(Str(ZEROES, n)));
        break;
      }
      case num::fmt::Part::Kind::Num: {
        char buf[5];
        usize len = part.len();
        u16 v = part.value();
        // Fills from the right, since v % 10 yields the lowest digit first. A len beyond the
        // digits of v gives leading zeros: 7 with len 3 becomes 007.
        for (usize i = len; i > 0; --i) {
          buf[i - 1] = static_cast<char>('0' + v % 10);
          v /= 10;
        }
        VELA_FMT_TRY(write_str(Str(buf, len)));
        break;
      }
      case num::fmt::Part::Kind::Copy:
        VELA_FMT_TRY(write_str(Str::from_utf8_unchecked(part.bytes())));
        break;
    }
  }
  return ok();
}

}  // namespace vela::core::fmt
