// absolute: the components of the path on top of the current directory.

#include "vela/std/sys/path/unix.h"

#include "vela/std/sys/pal/unix/getcwd.h"

namespace vela::std::sys::path::unix {

io::Result<std::path::PathBuf> absolute(std::path::Path path) {
  auto without_dot = path.strip_prefix(".");
  std::path::Components components =
      (without_dot.is_ok() ? without_dot.value() : path).components();
  const Slice<u8> b = path.as_encoded_bytes();
  std::path::PathBuf out;
  if (path.is_absolute()) {
    if (b.len() >= 2 && b[1] == '/' && !(b.len() >= 3 && b[2] == '/')) {
      (void)components.next();  // the root, written as the two slashes
      out = std::path::PathBuf::from("//");
    }
  } else {
    io::Result<std::path::PathBuf> cwd = pal::unix::os::getcwd();
    if (cwd.is_err()) return Err(::std::move(cwd.error()));
    out = ::std::move(cwd.value());
  }
  for (auto c = components.next(); c.is_some(); c = components.next()) out.push(c->as_os_str());
  if (!b.is_empty() && b[b.len() - 1] == '/') out.push("");
  return Ok(::std::move(out));
}

}  // namespace vela::std::sys::path::unix
