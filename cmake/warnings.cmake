# Warning set shared by the library and everything built against it.
add_library(vela_warnings INTERFACE)
target_compile_options(vela_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)
