# Fuzz targets: fuzz/NAME.cpp, each defining LLVMFuzzerTestOneInput, built two ways.
#  - fuzz/fuzz_replay_NAME: the target with a main that runs it over files; CTest runs it over
#    the committed seed corpus fuzz/corpus/NAME/, so every build checks the seeds.
#  - fuzz/fuzz_NAME, with -DVELA_BUILD_FUZZERS=ON (clang, and VELA_SANITIZE set): the libFuzzer
#    program, with the library instrumented for coverage (fuzz/fuzz.sh builds and runs them).
file(GLOB VELA_FUZZ_TARGETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
list(FILTER VELA_FUZZ_TARGETS EXCLUDE REGEX "/replay\\.cpp$")

if(VELA_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT VELA_SANITIZE)
    message(FATAL_ERROR "VELA_BUILD_FUZZERS needs clang and VELA_SANITIZE (address,undefined)")
  endif()
  target_compile_options(vela PRIVATE -fsanitize=fuzzer-no-link)
endif()

foreach(src ${VELA_FUZZ_TARGETS})
  get_filename_component(name ${src} NAME_WE)
  if(VELA_BUILD_TESTS)
    add_executable(fuzz_replay_${name} ${src} ${PROJECT_SOURCE_DIR}/fuzz/replay.cpp)
    target_link_libraries(fuzz_replay_${name} PRIVATE vela vela_warnings vela_sanitize)
    set_target_properties(fuzz_replay_${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    add_test(NAME fuzz_replay.${name}
      COMMAND fuzz_replay_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz)
  endif()
  if(VELA_BUILD_FUZZERS)
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE vela vela_warnings vela_sanitize)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  endif()
endforeach()
