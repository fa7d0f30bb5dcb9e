/*
 * Runs a symbol through the C++ runtime's demangler and copies the malloc'd result into an owned
 * String; a missing prefix, a refused name or invalid UTF-8 ends as None.
 */
#include "vela/std/sys/backtrace/cxx_demangle.h"
#include "vela/core/str/methods.h"

#include <cxxabi.h>
#include <stdlib.h>

#include "vela/core/str/validations.h"
#include "vela/std/sys/helpers/small_c_string.h"

namespace vela::std::sys::backtrace {

core::option::Option<::vela::alloc::string::String> cxx_demangle(Str mangled) {
  // __cxa_demangle also accepts bare type encodings, so without this test a plain symbol named "i"
  // would come back as "int".
  if (!mangled.starts_with("_Z")) return core::option::None;
  io::Result<core::option::Option<::vela::alloc::string::String>> r = helpers::run_with_cstr(
      mangled.as_bytes(),
      [](core::ffi::CStr c) -> io::Result<core::option::Option<::vela::alloc::string::String>> {
        int status = 0;
        char* out = abi::__cxa_demangle(c.as_ptr(), nullptr, nullptr, &status);
        if (out == nullptr || status != 0) {
          ::free(out);
          return Ok(core::option::Option<::vela::alloc::string::String>());
        }
        ::vela::alloc::string::String s;
        Slice<u8> bytes(reinterpret_cast<const u8*>(out), __builtin_strlen(out));
        auto text = core::str::from_utf8(bytes);
        // The text borrows from out, so it must be copied before the free; afterwards only its
        // error state is read.
        if (text.is_ok()) s.push_str(*text);
        ::free(out);
        if (text.is_err()) return Ok(core::option::Option<::vela::alloc::string::String>());
        return Ok(core::option::Option<::vela::alloc::string::String>(::std::move(s)));
      });
  if (r.is_err()) return core::option::None;
  return ::std::move(*r);
}

}  // namespace vela::std::sys::backtrace
