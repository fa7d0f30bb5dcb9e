// Reader of the language-specific data area (the GCC exception-table format) that the
// personality routine consults for every frame the unwinder visits.
//
// Everything here is a pure function of the table bytes and a few context values, so it can be
// exercised on hand-built tables; nothing allocates, because it runs inside the unwinder.
#pragma once

#include "vela/core/result/result.h"
#include "vela/types.h"

namespace vela::unwind {

// DWARF exception-header pointer encodings.
namespace pe {
inline constexpr u8 ABSPTR = 0x00;
inline constexpr u8 ULEB128 = 0x01;
inline constexpr u8 UDATA2 = 0x02;
inline constexpr u8 UDATA4 = 0x03;
inline constexpr u8 UDATA8 = 0x04;
inline constexpr u8 SLEB128 = 0x09;
inline constexpr u8 SDATA2 = 0x0A;
inline constexpr u8 SDATA4 = 0x0B;
inline constexpr u8 SDATA8 = 0x0C;
inline constexpr u8 PCREL = 0x10;
inline constexpr u8 TEXTREL = 0x20;
inline constexpr u8 DATAREL = 0x30;
inline constexpr u8 FUNCREL = 0x40;
inline constexpr u8 ALIGNED = 0x50;
inline constexpr u8 INDIRECT = 0x80;
inline constexpr u8 OMIT = 0xFF;
}  // namespace pe

// The values of the frame that a lookup needs: the instruction pointer already adjusted to lie
// inside the call instruction, the function start and the text and data bases of its object.
struct EHContext {
  usize ip;
  usize func_start;
  usize text_start;
  usize data_start;
};

enum class EHActionKind : u8 { None, Cleanup, Catch, Filter, Terminate };

// What the table says about the frame: keep unwinding, run a cleanup, catch, filter, or the
// call was not allowed to unwind at all. `landing_pad` is meaningful for the middle three.
struct EHAction {
  EHActionKind kind;
  usize landing_pad;
  friend constexpr bool operator==(const EHAction&, const EHAction&) = default;
};

// A table the reader cannot make sense of.
struct Malformed {
  friend constexpr bool operator==(Malformed, Malformed) { return true; }
};

// Looks `ctx.ip` up in the table at `lsda`; a null table means "none".
core::result::Result<EHAction, Malformed> find_eh_action(const u8* lsda, const EHContext& ctx);

// A sequential reader over table bytes. Reads are unaligned and little-endian.
class DwarfReader {
 public:
  explicit DwarfReader(const u8* ptr) : ptr_(ptr) {}
  const u8* ptr() const { return ptr_; }
  void set_ptr(const u8* ptr) { ptr_ = ptr; }

  u8 read_u8() { return *ptr_++; }
  u64 read_uleb128();
  i64 read_sleb128();
  template <class T>
  T read() {
    T value;
    __builtin_memcpy(&value, ptr_, sizeof value);
    ptr_ += sizeof value;
    return value;
  }

 private:
  const u8* ptr_;
};

// Reads a value in the format of `encoding`'s low nibble, sign-extended to a machine word.
core::result::Result<usize, Malformed> read_encoded_offset(DwarfReader& reader, u8 encoding);

// Reads a pointer with `encoding`: its format, its base (bits 4-6) and indirection (bit 7).
core::result::Result<usize, Malformed> read_encoded_pointer(DwarfReader& reader,
                                                            const EHContext& ctx, u8 encoding);

}  // namespace vela::unwind
