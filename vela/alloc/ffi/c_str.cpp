// Making, taking apart and showing owned C strings.

#include "vela/alloc/ffi/c_str.h"

#include <cstring>

#include "vela/alloc/string/from_utf8.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/slice/memchr.h"
#include "vela/core/str/validations.h"

namespace vela::alloc::ffi::c_str {

using core::ffi::c_str::FromBytesWithNulError;
using core::slice::memchr::memchr;

// Copies before searching, so a failure can move its own copy into the error. For the bytes a, 0,
// b the capacity is 4, the search gives 1, and the error holds all three bytes.
Result<CString, NulError> CString::new_(Slice<u8> bytes) {
  // Room for the NUL from the start, so that adding it never reallocates.
  vec::Vec<u8> v = vec::Vec<u8>::with_capacity(bytes.len() + 1);
  v.extend_from_slice(bytes);
  Option<usize> nul = memchr(0, v.as_slice());
  if (nul.is_some()) return Err(NulError(*nul, ::std::move(v)));
  v.push(0);
  return Ok(CString(::std::move(v)));
}

// The search comes first, since from_vec_unchecked adds the NUL without looking. On failure the
// caller's vector moves into the error, where into_vec gets it back.
Result<CString, NulError> CString::new_(vec::Vec<u8>&& bytes) {
  Option<usize> nul = memchr(0, bytes.as_slice());
  if (nul.is_some()) return Err(NulError(*nul, ::std::move(bytes)));
  return Ok(from_vec_unchecked(::std::move(bytes)));
}

// Finding the first NUL settles both rules at once: if it is the last byte, there is no other. For
// a, b, 0 it is at 2, and 2 + 1 equals the length; for a, 0, b, 0 it is at 1, and 2 is not 4. An
// empty vector counts as not terminated.
Result<CString, FromVecWithNulError> CString::from_vec_with_nul(vec::Vec<u8>&& v) {
  Option<usize> nul = memchr(0, v.as_slice());
  if (nul.is_none())
    return Err(FromVecWithNulError(FromBytesWithNulError::not_nul_terminated(), ::std::move(v)));
  if (*nul + 1 != v.len())
    return Err(FromVecWithNulError(FromBytesWithNulError::interior_nul(*nul), ::std::move(v)));
  return Ok(CString(::std::move(v)));
}

CString CString::from_raw(char* ptr) {
  // The pointer must not be null, and the result owns the buffer from here on. The 1 counts the
  // NUL, so "ab" gives 3.
  const usize len = ::std::strlen(ptr) + 1;
  // The allocator needs no size to free a byte buffer, so the length found again stands in
  // for the capacity the buffer was given.
  return CString(vec::Vec<u8>::from_raw_parts(reinterpret_cast<u8*>(ptr), len, len));
}

// Needs leak to leave inner_ with length 0; otherwise the destructor's wipe would zero the first
// byte of a buffer the caller now owns.
char* CString::into_raw() && {
  return reinterpret_cast<char*>(inner_.leak());
}

vec::Vec<u8> CString::into_bytes() && {
  vec::Vec<u8> v = ::std::move(inner_);
  // Drops the NUL by shortening the length. The string must not have been moved from, as there
  // would be no last byte to drop.
  v.set_len(v.len() - 1);
  return v;
}

Result<string::String, IntoStringError> CString::into_string() && {
  // Checked before anything moves, so a failure can still pass the whole string to the error.
  auto valid = core::str::from_utf8(as_bytes());
  if (valid.is_err()) return Err(IntoStringError(::std::move(*this), valid.error()));
  return Ok(string::String::from_utf8_unchecked(::std::move(*this).into_bytes()));
}

boxed::Box<CStr> CString::into_boxed_c_str() && {
  // Box<CStr> keeps capacity equal to length, and a reused vector may have spare room.
  inner_.shrink_to_fit();
  return boxed::Box<CStr>(::std::move(inner_));
}

string::CowStr to_string_lossy(const CStr& s) {
  return string::from_utf8_lossy(s.to_bytes());
}

}  // namespace vela::alloc::ffi::c_str

namespace vela::core::fmt {

namespace {
// Bytes as a list of decimal numbers: [97, 0, 98].
struct ByteList {
  Slice<u8> bytes;
};
}  // namespace

template <>
struct Debug<ByteList> {
  static Result fmt(const ByteList& l, Formatter& f) {
    return f.debug_list().entries(l.bytes).finish();
  }
};

namespace {
// InteriorNul(1) or NotNulTerminated.
struct VecErrorKind {
  // Borrowed for one fmt call and not null, as its one maker takes the address of a reference.
  const ::vela::alloc::ffi::c_str::FromVecWithNulError* e;
};
}  // namespace

template <>
struct Debug<VecErrorKind> {
  static Result fmt(const VecErrorKind& k, Formatter& f) {
    // The kind is tested first because the position has meaning only for an interior NUL.
    if (k.e->kind() == ::vela::alloc::ffi::c_str::FromVecWithNulError::Kind::NotNulTerminated)
      return f.write_str("NotNulTerminated");
    const usize position = k.e->position();
    return f.debug_tuple_field1_finish("InteriorNul", position);
  }
};

Result Display<::vela::alloc::ffi::c_str::NulError>::fmt(
    const ::vela::alloc::ffi::c_str::NulError& e, Formatter& f) {
  return vela::write(f, "nul byte found in provided data at position: {}", e.nul_position());
}

Result Debug<::vela::alloc::ffi::c_str::NulError>::fmt(const ::vela::alloc::ffi::c_str::NulError& e,
                                                       Formatter& f) {
  const usize position = e.nul_position();
  const ByteList bytes{e.as_bytes()};
  return f.debug_tuple_field2_finish("NulError", position, bytes);
}

Result Display<::vela::alloc::ffi::c_str::FromVecWithNulError>::fmt(
    const ::vela::alloc::ffi::c_str::FromVecWithNulError& e, Formatter& f) {
  if (e.kind() == ::vela::alloc::ffi::c_str::FromVecWithNulError::Kind::NotNulTerminated)
    return f.pad("data provided is not nul terminated");
  return vela::write(f, "data provided contains an interior nul byte at pos {}", e.position());
}

Result Debug<::vela::alloc::ffi::c_str::FromVecWithNulError>::fmt(
    const ::vela::alloc::ffi::c_str::FromVecWithNulError& e, Formatter& f) {
  const VecErrorKind kind{&e};
  const ByteList bytes{e.as_bytes()};
  return f.debug_struct_field2_finish("FromVecWithNulError", "error_kind", kind, "bytes", bytes);
}

Result Display<::vela::alloc::ffi::c_str::IntoStringError>::fmt(
    const ::vela::alloc::ffi::c_str::IntoStringError&, Formatter& f) {
  return f.pad("C string contained non-utf8 bytes");
}

Result Debug<::vela::alloc::ffi::c_str::IntoStringError>::fmt(
    const ::vela::alloc::ffi::c_str::IntoStringError& e, Formatter& f) {
  // A view into the error's own buffer, shown as quoted, escaped text and not as a list of
  // numbers.
  const core::ffi::c_str::CStr inner = e.as_cstring().as_c_str();
  const str::Utf8Error error = e.utf8_error();
  return f.debug_struct_field2_finish("IntoStringError", "inner", inner, "error", error);
}

}  // namespace vela::core::fmt
