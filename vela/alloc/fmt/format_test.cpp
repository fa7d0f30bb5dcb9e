#include "vela/alloc/fmt/format.h"

#include <gtest/gtest.h>

#include <string>

#include "vela/alloc/fmt/front_end.h"
#include "vela/std/panic/catch_unwind.h"

namespace {

using vela::Str;
namespace fmt = vela::core::fmt;

std::string S(const vela::String& s) {
  return std::string(s.data(), s.len());
}

// Writes `count` copies of `text`, by write_str or character by character.
struct Chunks {
  const char* text;
  size_t count;
  bool by_char;
};

}  // namespace

template <>
struct vela::core::fmt::Display<Chunks> {
  static Result fmt(const Chunks& c, Formatter& f) {
    for (size_t i = 0; i < c.count; ++i) {
      if (!c.by_char) {
        VELA_FMT_TRY(f.write_str(Str(c.text)));
        continue;
      }
      for (char32_t ch : {U'a', U'é', U'€', U'😀'}) VELA_FMT_TRY(f.write_char(ch));
    }
    return ok();
  }
};

namespace {

// Texts on both sides of the stack buffer's end, written in pieces of every size: the bytes are
// the same either way, and a text that fits costs a String of exactly its length.
TEST(FmtFormat, StackBufferAndHeapGiveTheSameText) {
  struct Case {
    Chunks chunks;
    std::string one;  // the text of one copy
  };
  static const std::string hundred(100, 'z');
  const Case cases[] = {
      {{"x", 383, false}, "x"},
      {{"x", 384, false}, "x"},
      {{"x", 385, false}, "x"},
      {{"0123456", 60, false}, "0123456"},
      {{"", 1, true}, "aé€😀"},
      {{"", 40, true}, "aé€😀"},
      {{hundred.c_str(), 30, false}, hundred},
  };
  for (const Case& c : cases) {
    std::string want = "[";
    for (size_t i = 0; i < c.chunks.count; ++i) want += c.one;
    want += "]";
    vela::String got = vela::format("[{}]", c.chunks);
    ASSERT_EQ(S(got), want) << want.size();
    if (want.size() <= 384) {
      EXPECT_EQ(got.capacity(), got.len()) << want.size();
    }
    EXPECT_GE(got.capacity(), got.len());
  }
  vela::String lone = vela::format("{}", 1234567u);
  EXPECT_EQ(S(lone), "1234567");
  EXPECT_EQ(lone.capacity(), 7u);
  EXPECT_EQ(vela::format("{}", Chunks{"", 0, false}).capacity(), 0u);
}

// A formatting function that panics halfway leaves nothing behind (the sanitizer builds check
// that the spilled String is freed while unwinding).
TEST(FmtFormat, APanicWhileRenderingUnwindsThroughTheBuffer) {
  auto r = vela::std::panic::catch_unwind([] {
    static const fmt::Argument args[] = {
        fmt::Argument(nullptr,
                      [](const void*, fmt::Formatter& f) -> fmt::Result {
                        for (int i = 0; i < 100; ++i) VELA_FMT_TRY(f.write_str("0123456789"));
                        vela::core::panicking::panic("boom");
                      }),
    };
    static const Str pieces[] = {"x"};
    (void)vela::alloc::fmt::format(fmt::Arguments::new_v1(pieces, args));
  });
  EXPECT_TRUE(r.is_err());
}

}  // namespace
