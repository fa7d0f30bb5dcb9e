#include <gtest/gtest.h>

#include <string>

#include "vela/format.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"

namespace {

using vela::Slice;
using vela::u8;
using vela::std::ffi::OsStr;
using vela::std::ffi::OsString;

std::string S(OsStr s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.len());
}
OsStr raw(const std::string& s) {
  return OsStr::from_encoded_bytes_unchecked(
      Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()));
}

TEST(OsStr, TextConversions) {
  const std::string bad =
      "a\xFF"
      "b";
  EXPECT_TRUE(raw(bad).to_str().is_none());
  EXPECT_EQ(S(*OsStr("h\xC3\xA9").to_str()), "h\xC3\xA9");
  auto lossy = raw(bad).to_string_lossy();
  EXPECT_TRUE(lossy.is_owned());
  EXPECT_EQ(S(lossy.as_str()),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_TRUE(OsStr("ok").to_string_lossy().is_borrowed());

  // into_string gives the same bytes back when they are not text.
  auto r = OsString::from(raw(bad)).into_string();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(S(r.error()), bad);
  auto ok = OsString::from(OsStr("text")).into_string();
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(S(ok.value()), "text");

  EXPECT_EQ(S(raw("Ab\xC3\x89z[@`{").to_ascii_lowercase()), "ab\xC3\x89z[@`{");
  EXPECT_EQ(S(raw("Ab\xC3\xA9z[@`{").to_ascii_uppercase()), "AB\xC3\xA9Z[@`{");
}

TEST(OsStr, WritingAndBoxing) {
  OsString s = OsString::from(OsStr("x"));
  vela::std::ffi::os_str::OsStringWriter w(s);
  ASSERT_TRUE(vela::write(w, "-{:03}-{}", 7, "\xC3\xA9").is_ok());
  EXPECT_EQ(S(s), "x-007-\xC3\xA9");
  s.push(s);  // a view of itself
  EXPECT_EQ(S(s), "x-007-\xC3\xA9x-007-\xC3\xA9");
  auto boxed = std::move(s).into_boxed_os_str();
  EXPECT_EQ(S(*boxed), "x-007-\xC3\xA9x-007-\xC3\xA9");
  OsString back = std::move(boxed).into_os_string();
  EXPECT_EQ(back.capacity(), back.len());
}

TEST(OsStr, DisplayAndDebug) {
  // The lossy Debug form of bytes: the single quote is escaped too.
  EXPECT_EQ(S(vela::format("{:?}", raw("a\xFF\xC3\xA9\n\"'"))), "\"a\\xFF\xC3\xA9\\n\\\"\\'\"");
  // Bytes that end in a broken sequence leave no valid run at the end, so nothing is padded.
  EXPECT_EQ(S(vela::format("[{:>4}]", raw("ab\xF0\x9F"))), "[ab\xEF\xBF\xBD]");
  EXPECT_EQ(S(vela::format("[{:>4}]", OsStr("ab").display())), "[  ab]");
}

// The message of the panic that `f` raises, or "" when it returns normally.
template <class F>
std::string panic_message(F&& f) {
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  auto r = vela::std::panic::catch_unwind(f);
  (void)vela::std::panicking::take_hook();
  if (r.is_ok()) return "";
  if (auto* s = r.error().template downcast_ref<vela::Str>())
    return std::string(s->data(), s->len());
  if (auto* s = r.error().template downcast_ref<vela::String>())
    return std::string(s->data(), s->len());
  return "<other payload>";
}

TEST(OsStr, SlicingChecksBoundaries) {
  struct {
    std::string bytes;
    size_t index;
    bool accepted;
  } cases[] = {
      {"a\xC3\xA9", 1, true},          // before the sequence
      {"a\xC3\xA9", 2, false},         // inside it
      {"\xC3\xA9\xC3\xA9", 2, true},   // between two sequences
      {"\xFF\xC3\xA9", 1, true},       // a sequence starts here
      {"\xC3\xA9\xFF", 2, true},       // a sequence ends here
      {"\xFF\xFE", 1, false},          // neither
      {"\xF0\x9F\x98\x80", 2, false},  // inside a four-byte sequence
      {"\xF0\x9F\x98\x80", 4, true},   // the end
      {"\xF0\x9F\x98\x80", 0, true},
  };
  for (const auto& c : cases) {
    OsStr s = raw(c.bytes);
    std::string m = panic_message([&] { (void)s.slice_to(c.index); });
    if (c.accepted) {
      EXPECT_EQ(m, "") << c.index;
    } else {
      EXPECT_EQ(m, "byte index " + std::to_string(c.index) + " is not an OsStr boundary");
    }
  }
  EXPECT_EQ(S(raw("\xFF"
                  "abc")
                  .slice(1, 3)),
            "ab");
  EXPECT_NE(panic_message([] { (void)OsStr("ab").slice(1, 3); }), "");
}

}  // namespace
