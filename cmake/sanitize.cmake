# -DVELA_SANITIZE=address,undefined (or =thread) builds the library and its tests with those
# sanitizers.
add_library(vela_sanitize INTERFACE)
if(VELA_SANITIZE)
  target_compile_definitions(vela_sanitize INTERFACE VELA_SANITIZED=1)
  target_compile_options(vela_sanitize INTERFACE -fsanitize=${VELA_SANITIZE} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  target_link_options(vela_sanitize INTERFACE -fsanitize=${VELA_SANITIZE})
  if(VELA_SANITIZE MATCHES "thread")
    # Tests that only mean something under the thread sanitizer look for this.
    target_compile_definitions(vela_sanitize INTERFACE VELA_SANITIZE_THREAD=1)
  endif()
endif()
