/*
 * Decodes DWARF-encoded values from raw table bytes and turns a frame's exception table into an
 * unwind action. find_eh_action walks the header and then the call-site records with one
 * DwarfReader, whose position is the only state, so fields must be consumed in table order even
 * when their values go unused. Unknown formats come back as Malformed and end the lookup. No table
 * length is passed in, so the caller must supply a complete table.
 */
#include "vela/unwind/lsda.h"

namespace vela::unwind {
namespace {

using core::result::Err;
using core::result::Ok;
using core::result::Result;

template <class T>
usize widen(T value) {
  // Signed values sign-extend, unsigned ones zero-extend.
  if constexpr (static_cast<T>(-1) < 0) {
    // An i32 of -4 becomes 0xfffffffffffffffc, so adding it to a base wraps around to base - 4.
    return static_cast<usize>(static_cast<i64>(value));
  } else {
    return static_cast<usize>(value);
  }
}

}  // namespace

// Seven payload bits per byte, lowest group first; the high bit means more follow. Bytes 0xAC 0x02
// give 0x2C + (2 << 7) = 300.
u64 DwarfReader::read_uleb128() {
  u64 result = 0;
  unsigned shift = 0;
  u8 byte;
  do {
    byte = read_u8();
    // Shifting by 64 or more is undefined, so excess groups are dropped, yet their bytes are still
    // consumed to keep the reader aligned with the next field.
    if (shift < 64) result |= static_cast<u64>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  return result;
}

i64 DwarfReader::read_sleb128() {
  u64 result = 0;
  unsigned shift = 0;
  u8 byte;
  do {
    byte = read_u8();
    if (shift < 64) result |= static_cast<u64>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  // Bit 0x40 of the last byte is the sign: the single byte 0x7F leaves shift at 7, and filling the
  // bits above gives -1.
  if (shift < 64 && (byte & 0x40)) result |= ~static_cast<u64>(0) << shift;
  return static_cast<i64>(result);
}

Result<usize, Malformed> read_encoded_offset(DwarfReader& reader, u8 encoding) {
  switch (encoding & 0x0F) {
    case pe::ABSPTR:
      return Ok(reader.read<usize>());
    case pe::ULEB128:
      return Ok(static_cast<usize>(reader.read_uleb128()));
    case pe::UDATA2:
      return Ok(widen(reader.read<u16>()));
    case pe::UDATA4:
      return Ok(widen(reader.read<u32>()));
    case pe::UDATA8:
      return Ok(widen(reader.read<u64>()));
    case pe::SLEB128:
      return Ok(static_cast<usize>(reader.read_sleb128()));
    case pe::SDATA2:
      return Ok(widen(reader.read<i16>()));
    case pe::SDATA4:
      return Ok(widen(reader.read<i32>()));
    case pe::SDATA8:
      return Ok(widen(reader.read<i64>()));
    default:
      return Err(Malformed{});
  }
}

Result<usize, Malformed> read_encoded_pointer(DwarfReader& reader, const EHContext& ctx,
                                              u8 encoding) {
  if (encoding == pe::OMIT) return Err(Malformed{});
  usize base;
  switch (encoding & 0x70) {
    case pe::ABSPTR:
      base = 0;
      break;
    case pe::PCREL:
      // Relative to the encoded value's own address, so the base is taken before the read advances
      // the reader.
      base = reinterpret_cast<usize>(reader.ptr());
      break;
    case pe::TEXTREL:
      base = ctx.text_start;
      break;
    case pe::DATAREL:
      base = ctx.data_start;
      break;
    case pe::FUNCREL:
      // Checked here because a zero base would otherwise pass as absolute below.
      if (ctx.func_start == 0) return Err(Malformed{});
      base = ctx.func_start;
      break;
    case pe::ALIGNED: {
      usize at = reinterpret_cast<usize>(reader.ptr());
      // Rounds up to a multiple of 8: 0x1001 becomes 0x1008, while 0x1008 stays put.
      usize aligned = (at + 7) & ~static_cast<usize>(7);
      reader.set_ptr(reader.ptr() + (aligned - at));
      base = 0;
      break;
    }
    default:
      return Err(Malformed{});
  }
  usize value;
  if (base == 0) {
    // Without a base only a full-width absolute pointer makes sense.
    if ((encoding & 0x0F) != pe::ABSPTR) return Err(Malformed{});
    value = reader.read<usize>();
  } else {
    auto offset = read_encoded_offset(reader, encoding & 0x0F);
    if (offset.is_err()) return offset;
    value = base + *offset;  // wrapping
  }
  if (encoding & pe::INDIRECT) value = *reinterpret_cast<const usize*>(value);
  return Ok(value);
}

Result<EHAction, Malformed> find_eh_action(const u8* lsda, const EHContext& ctx) {
  if (lsda == nullptr) return Ok(EHAction{EHActionKind::None, 0});
  DwarfReader reader(lsda);
  usize func_start = ctx.func_start;

  u8 start_encoding = reader.read_u8();
  usize lpad_base = func_start;
  if (start_encoding != pe::OMIT) {
    auto base = read_encoded_pointer(reader, ctx, start_encoding);
    if (base.is_err()) return Err(Malformed{});
    lpad_base = *base;
  }

  u8 ttype_encoding = reader.read_u8();
  // The offset must still be consumed, or the next byte read would not be the call-site encoding.
  if (ttype_encoding != pe::OMIT) reader.read_uleb128();  // the type table is not consulted

  u8 call_site_encoding = reader.read_u8();
  u64 call_site_table_length = reader.read_uleb128();
  // The action table directly follows the call sites, so its start also bounds the loop below.
  const u8* action_table = reader.ptr() + call_site_table_length;
  if (call_site_table_length == 0) return Ok(EHAction{EHActionKind::Terminate, 0});
  // Call-site fields are offsets: a value format with no application part.
  if (call_site_encoding > 0x0F) return Err(Malformed{});

  usize ip = ctx.ip;
  while (reader.ptr() < action_table) {
    auto cs_start = read_encoded_offset(reader, call_site_encoding);
    if (cs_start.is_err()) return Err(Malformed{});
    auto cs_len = read_encoded_offset(reader, call_site_encoding);
    if (cs_len.is_err()) return Err(Malformed{});
    auto cs_lpad = read_encoded_offset(reader, call_site_encoding);
    if (cs_lpad.is_err()) return Err(Malformed{});
    // Read before the range tests so that a skipped record is fully consumed.
    u64 cs_action_entry = reader.read_uleb128();

    // The table is sorted by start address.
    if (ip < func_start + *cs_start) break;
    // The range is half-open: start 0x20 with length 0x10 covers 0x20 to 0x2f.
    if (ip < func_start + *cs_start + *cs_len) {
      // Zero means no landing pad, so it is tested before the base is added.
      if (*cs_lpad == 0) return Ok(EHAction{EHActionKind::None, 0});
      usize lpad = lpad_base + *cs_lpad;
      if (cs_action_entry == 0) return Ok(EHAction{EHActionKind::Cleanup, lpad});
      // Entries are one-based because 0 means no action: entry 3 starts at byte 2 of the action
      // table. Only the first action's type index is read; any chained action is ignored.
      DwarfReader action(action_table + cs_action_entry - 1);
      i64 ttype_index = action.read_sleb128();
      if (ttype_index == 0) return Ok(EHAction{EHActionKind::Cleanup, lpad});
      if (ttype_index > 0) return Ok(EHAction{EHActionKind::Catch, lpad});
      return Ok(EHAction{EHActionKind::Filter, lpad});
    }
  }
  // No record covers the instruction pointer: that call was not allowed to unwind.
  return Ok(EHAction{EHActionKind::Terminate, 0});
}

}  // namespace vela::unwind
