# -DVELA_SANITIZE=address,undefined (or thread, or any list clang and gcc accept) builds the
# library and everything built against it in this tree with those sanitizers.
set(VELA_SANITIZE_CHOICES "address,undefined" "thread" "address" "undefined")
set_property(CACHE VELA_SANITIZE PROPERTY STRINGS "" ${VELA_SANITIZE_CHOICES})
if(VELA_SANITIZE AND VELA_SANITIZE MATCHES "thread" AND VELA_SANITIZE MATCHES "address")
  message(FATAL_ERROR "VELA_SANITIZE: thread cannot be combined with address")
endif()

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

# gcc links its sanitizer runtimes as shared libraries, into the library as into programs.
# clang links them statically into executables only and leaves a shared library's references to
# them for the executable to satisfy (as it leaves the fuzzer's coverage hooks), so a sanitized
# libvela.so built by clang is linked without the check that every symbol it uses is defined by
# its own dependencies.
if((VELA_SANITIZE OR VELA_BUILD_FUZZERS) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VELA_LINK_NO_UNDEFINED "")
else()
  set(VELA_LINK_NO_UNDEFINED -Wl,-z,defs -Wl,--no-undefined)
endif()
