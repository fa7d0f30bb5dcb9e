#include "vela/unwind/lsda.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "vela/unwind/personality.h"

namespace {

using namespace vela::unwind;
using vela::u8;
using vela::usize;

constexpr usize FUNC = 0x10000;

// Builds an LSDA byte by byte.
struct Table {
  std::vector<u8> bytes;
  Table& u8s(std::initializer_list<int> values) {
    for (int v : values) bytes.push_back(static_cast<u8>(v));
    return *this;
  }
  Table& uleb(vela::u64 v) {
    do {
      u8 b = v & 0x7f;
      v >>= 7;
      bytes.push_back(b | (v ? 0x80 : 0));
    } while (v);
    return *this;
  }
  Table& u32le(vela::u32 v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<u8>(v >> (8 * i)));
    return *this;
  }
  const u8* data() const { return bytes.data(); }
};

EHContext at(usize offset) {
  return EHContext{FUNC + offset, FUNC, 0, 0};
}

EHAction lookup(const Table& t, usize offset) {
  auto r = find_eh_action(t.data(), at(offset));
  EXPECT_TRUE(r.is_ok()) << "offset " << offset;
  return r.is_ok() ? *r : EHAction{EHActionKind::None, 0};
}

bool malformed(const Table& t, usize offset = 0x10) {
  return find_eh_action(t.data(), at(offset)).is_err();
}

TEST(Lsda, NullTableIsNone) {
  auto r = find_eh_action(nullptr, at(0));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r->kind, EHActionKind::None);
}

TEST(Lsda, EmptyCallSiteTableTerminatesWithoutReadingTheEncoding) {
  Table t;
  t.u8s({0xff, 0xff, 0x7f}).uleb(0);  // the call-site encoding would be malformed
  for (usize offset : {usize{0}, usize{0x10}, usize{0x1000}})
    EXPECT_EQ(lookup(t, offset).kind, EHActionKind::Terminate);
}

// Call-site encoding 1 (ULEB128) and a type table encoded 0x9b whose offset must be skipped.
// Records: [0x10,0x20) lpad 0; [0x20,0x30) cleanup at 0x100; [0x30,0x40) action 1 (type 2:
// catch); [0x40,0x50) action 3 (type -1: filter); [0x60,0x70) action 5 (type 0: cleanup).
Table full_table() {
  Table cs;
  cs.uleb(0x10).uleb(0x10).uleb(0).uleb(0);
  cs.uleb(0x20).uleb(0x10).uleb(0x100).uleb(0);
  cs.uleb(0x30).uleb(0x10).uleb(0x200).uleb(1);
  cs.uleb(0x40).uleb(0x10).uleb(0x300).uleb(3);
  cs.uleb(0x60).uleb(0x10).uleb(0x400).uleb(5);
  Table t;
  t.u8s({0xff, 0x9b}).uleb(300);  // a type-table offset that takes two bytes
  t.u8s({0x01}).uleb(cs.bytes.size());
  t.bytes.insert(t.bytes.end(), cs.bytes.begin(), cs.bytes.end());
  t.u8s({0x02, 0x00, 0x7f, 0x00, 0x00, 0x00});  // actions: type 2; type -1; type 0
  return t;
}

TEST(Lsda, CallSiteRecordsDecideTheAction) {
  Table t = full_table();
  struct Case {
    usize offset;
    EHActionKind kind;
    usize landing_pad;
  } cases[] = {
      {0x00, EHActionKind::Terminate, 0},  // before the first record
      {0x10, EHActionKind::None, 0},       // landing pad 0
      {0x1f, EHActionKind::None, 0},
      {0x20, EHActionKind::Cleanup, FUNC + 0x100},  // action entry 0
      {0x35, EHActionKind::Catch, FUNC + 0x200},    // positive type index
      {0x4f, EHActionKind::Filter, FUNC + 0x300},   // negative type index
      {0x55, EHActionKind::Terminate, 0},           // in the gap between records
      {0x60, EHActionKind::Cleanup, FUNC + 0x400},  // type index 0
      {0x70, EHActionKind::Terminate, 0},           // past the last record
  };
  for (const Case& c : cases) {
    EHAction a = lookup(t, c.offset);
    EXPECT_EQ(a.kind, c.kind) << "offset 0x" << std::hex << c.offset;
    if (c.landing_pad) {
      EXPECT_EQ(a.landing_pad, c.landing_pad) << "offset 0x" << std::hex << c.offset;
    }
  }
}

TEST(Lsda, LandingPadBaseAndFixedWidthCallSites) {
  // Landing-pad base as an absolute pointer; call sites as unsigned 4-byte values.
  usize base = 0x50000;
  Table t;
  t.u8s({0x00});
  for (int i = 0; i < 8; ++i) t.bytes.push_back(static_cast<u8>(base >> (8 * i)));
  t.u8s({0xff, 0x03}).uleb(13);
  t.u32le(0x10).u32le(0x08).u32le(0x40).uleb(0);
  EHAction a = lookup(t, 0x14);
  EXPECT_EQ(a.kind, EHActionKind::Cleanup);
  EXPECT_EQ(a.landing_pad, base + 0x40);
}

TEST(Lsda, MalformedEncodings) {
  // A call-site encoding with an application part, with a non-empty table.
  Table application;
  application.u8s({0xff, 0xff, 0x1b}).uleb(4).u8s({0, 0, 0, 0});
  EXPECT_TRUE(malformed(application));
  // Each value format that does not exist, as the call-site encoding.
  for (int format : {0x5, 0x6, 0x7, 0x8, 0xd, 0xe, 0xf}) {
    Table t;
    t.u8s({0xff, 0xff, format}).uleb(4).u8s({0x10, 0x10, 0, 0});
    EXPECT_TRUE(malformed(t)) << "format 0x" << std::hex << format;
  }
  // A landing-pad base that needs a base nobody supplied, or an unknown application.
  for (int encoding : {0x03, 0x0b, 0x23, 0x33, 0x60, 0x70}) {
    Table t;
    t.u8s({encoding, 0, 0, 0, 0, 0, 0, 0, 0}).u8s({0xff, 0x01}).uleb(0);
    EXPECT_TRUE(malformed(t)) << "lpstart encoding 0x" << std::hex << encoding;
  }
}

TEST(EncodedPointer, BasesAndIndirection) {
  alignas(8) u8 buf[32] = {};
  EHContext ctx{0, FUNC, 0x7000, 0x9000};
  auto read = [&](u8 encoding, usize at_offset) {
    DwarfReader r(buf + at_offset);
    return read_encoded_pointer(r, ctx, encoding);
  };
  vela::i32 minus_four = -4;
  std::memcpy(buf, &minus_four, 4);
  EXPECT_EQ(*read(0x1b, 0), reinterpret_cast<usize>(buf) - 4);  // pc-relative, signed 4 bytes
  vela::u16 two = 2;
  std::memcpy(buf, &two, 2);
  EXPECT_EQ(*read(0x22, 0), 0x7002u);   // text-relative
  EXPECT_EQ(*read(0x32, 0), 0x9002u);   // data-relative
  EXPECT_EQ(*read(0x42, 0), FUNC + 2);  // function-relative
  ctx.func_start = 0;
  EXPECT_TRUE(read(0x42, 0).is_err());
  ctx.text_start = 0;
  EXPECT_TRUE(read(0x22, 0).is_err());  // no base: only an absolute pointer
  // Aligned: skip to the next multiple of 8, then an absolute pointer.
  usize target = 0x123456789;
  std::memcpy(buf + 8, &target, 8);
  EXPECT_EQ(*read(0x50, 1), target);
  // Indirect: load the pointer stored at the computed address.
  usize slot = 0xabcdef;
  usize slot_address = reinterpret_cast<usize>(&slot);
  std::memcpy(buf + 16, &slot_address, 8);
  EXPECT_EQ(*read(0x80, 16), slot);
}

TEST(Personality, Decisions) {
  using vela::core::result::Err;
  using vela::core::result::Ok;
  using R = vela::core::result::Result<EHAction, Malformed>;
  const int search = _UA_SEARCH_PHASE, cleanup = _UA_CLEANUP_PHASE;
  const int forced = _UA_CLEANUP_PHASE | _UA_FORCE_UNWIND;
  struct Case {
    int actions;
    EHActionKind kind;
    PersonalityAnswer answer;
  } cases[] = {
      {search, EHActionKind::None, {reason::CONTINUE_UNWIND, false, 0}},
      {search, EHActionKind::Cleanup, {reason::CONTINUE_UNWIND, false, 0}},
      {search, EHActionKind::Catch, {reason::HANDLER_FOUND, false, 0}},
      {search, EHActionKind::Filter, {reason::HANDLER_FOUND, false, 0}},
      {search, EHActionKind::Terminate, {reason::FATAL_PHASE1_ERROR, false, 0}},
      {cleanup, EHActionKind::None, {reason::CONTINUE_UNWIND, false, 0}},
      {cleanup, EHActionKind::Cleanup, {reason::INSTALL_CONTEXT, true, 0x42}},
      {cleanup, EHActionKind::Catch, {reason::INSTALL_CONTEXT, true, 0x42}},
      {cleanup, EHActionKind::Filter, {reason::INSTALL_CONTEXT, true, 0x42}},
      {forced, EHActionKind::Filter, {reason::CONTINUE_UNWIND, false, 0}},
      {forced, EHActionKind::Cleanup, {reason::INSTALL_CONTEXT, true, 0x42}},
      {cleanup, EHActionKind::Terminate, {reason::FATAL_PHASE2_ERROR, false, 0}},
  };
  for (const Case& c : cases) {
    R action(Ok(EHAction{c.kind, 0x42}));
    EXPECT_EQ(personality_answer(c.actions, action), c.answer)
        << "actions " << c.actions << " kind " << static_cast<int>(c.kind);
  }
  R bad(Err(Malformed{}));
  EXPECT_EQ(personality_answer(search, bad).reason, reason::FATAL_PHASE1_ERROR);
  EXPECT_EQ(personality_answer(cleanup, bad).reason, reason::FATAL_PHASE1_ERROR);
}

TEST(Personality, OtherVersionsAreRefusedBeforeTheContextIsRead) {
  EXPECT_EQ(vela_eh_personality(2, _UA_SEARCH_PHASE, 0, nullptr, nullptr), _URC_FATAL_PHASE1_ERROR);
  EXPECT_EQ(vela_eh_personality(0, _UA_CLEANUP_PHASE, 0, nullptr, nullptr),
            _URC_FATAL_PHASE1_ERROR);
}

}  // namespace
