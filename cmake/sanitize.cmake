# -DVELA_SANITIZE=address,undefined builds the library and its tests with those sanitizers.
add_library(vela_sanitize INTERFACE)
if(VELA_SANITIZE)
  target_compile_definitions(vela_sanitize INTERFACE VELA_SANITIZED=1)
  target_compile_options(vela_sanitize INTERFACE -fsanitize=${VELA_SANITIZE} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  target_link_options(vela_sanitize INTERFACE -fsanitize=${VELA_SANITIZE})
endif()
