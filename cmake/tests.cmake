# Unit tests (one GoogleTest binary), the programs the process harness runs, and
# compile-failure checks of the front end.
find_package(GTest REQUIRED)
include(GoogleTest)

# Programs for whole-process tests: tests/programs/NAME.cpp -> tp_NAME.
file(GLOB VELA_TEST_PROGRAMS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/programs/*.cpp)
set(VELA_TEST_PROGRAM_TARGETS)
foreach(src ${VELA_TEST_PROGRAMS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(tp_${name} ${src})
  target_link_libraries(tp_${name} PRIVATE vela vela_warnings vela_sanitize)
  set_target_properties(tp_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/programs)
  list(APPEND VELA_TEST_PROGRAM_TARGETS tp_${name})
endforeach()
# The debugger test prints the locals of this program at a breakpoint: unoptimized, every one of
# them lives in memory there.
target_compile_options(tp_gdb_printers PRIVATE -O0 -g)

# Shared objects the backtrace tests open with dlopen: one source built with plain and with
# compressed (-gz) debug sections, always optimized and with debug information, since the
# tests look at inlined frames and their lines.
foreach(variant plain gz)
  add_library(vela_bt_fixture_${variant} SHARED ${PROJECT_SOURCE_DIR}/tests/backtrace/fixture.cpp)
  target_link_libraries(vela_bt_fixture_${variant} PRIVATE vela vela_warnings vela_sanitize)
  target_compile_options(vela_bt_fixture_${variant} PRIVATE -O2 -g)
  set_target_properties(vela_bt_fixture_${variant} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/programs)
  list(APPEND VELA_TEST_PROGRAM_TARGETS vela_bt_fixture_${variant})
endforeach()
target_compile_options(vela_bt_fixture_gz PRIVATE -gz)
target_link_options(vela_bt_fixture_gz PRIVATE -gz)

add_library(vela_harness STATIC ${PROJECT_SOURCE_DIR}/tests/harness/harness.cpp)
target_include_directories(vela_harness PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(vela_harness PUBLIC
  VELA_TEST_PROGRAM_DIR="${PROJECT_BINARY_DIR}/programs"
  VELA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(vela_harness PUBLIC vela_warnings vela_sanitize)

file(GLOB_RECURSE VELA_UNIT_TESTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/vela/*_test.cpp ${PROJECT_SOURCE_DIR}/tests/*_test.cpp)
add_executable(vela_tests ${VELA_UNIT_TESTS})
target_link_libraries(vela_tests PRIVATE vela vela_harness GTest::gtest GTest::gtest_main
  GTest::gmock vela_warnings vela_sanitize)
if(VELA_TEST_PROGRAM_TARGETS)
  add_dependencies(vela_tests ${VELA_TEST_PROGRAM_TARGETS})
endif()
gtest_discover_tests(vela_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300)

# tests/compile_fail/NAME.cpp must NOT compile: each becomes a test that runs the compiler on
# it and passes only if compilation fails with the diagnostic its "// expect:" line names.
file(GLOB VELA_COMPILE_FAIL CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/compile_fail/*.cpp)
foreach(src ${VELA_COMPILE_FAIL})
  get_filename_component(name ${src} NAME_WE)
  add_test(NAME compile_fail.${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/compile_fail.sh ${CMAKE_CXX_COMPILER} ${PROJECT_SOURCE_DIR}
            ${src})
endforeach()

# Every tracked source is formatted as clang-format writes it with the project's .clang-format.
find_program(VELA_CLANG_FORMAT NAMES clang-format)
if(VELA_CLANG_FORMAT)
  add_test(NAME format
    COMMAND ${PROJECT_SOURCE_DIR}/tools/check_format.sh ${PROJECT_SOURCE_DIR} ${VELA_CLANG_FORMAT})
  set_tests_properties(format PROPERTIES LABELS source)
else()
  message(STATUS "clang-format not found: the format check is not run")
endif()

# The layers hold: the include graph between core, alloc, std, std/sys, unwind and
# std_detect, and operating-system calls only under vela/std/sys. The self-test checks that the
# checker itself still reports every kind of violation on a planted tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check_layers.py
                             --root ${PROJECT_SOURCE_DIR})
add_test(NAME layers.self_test COMMAND Python3::Interpreter
                                       ${PROJECT_SOURCE_DIR}/tools/check_layers.py --self-test)

# Every header compiles on its own, and the headers programs include are complete: each
# tests/headers/NAME.cpp includes one of them only, uses what it declares, links and runs.
add_test(NAME headers COMMAND ${PROJECT_SOURCE_DIR}/tools/check_headers.sh ${CMAKE_CXX_COMPILER}
                              ${PROJECT_SOURCE_DIR})
file(GLOB VELA_HEADER_USES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/headers/*.cpp)
foreach(src ${VELA_HEADER_USES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(th_${name} ${src})
  target_link_libraries(th_${name} PRIVATE vela vela_warnings vela_sanitize)
  set_target_properties(th_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/headers)
  add_test(NAME headers.${name} COMMAND th_${name})
endforeach()

# The exported symbol table is the interface and nothing more.
add_test(NAME exports COMMAND ${PROJECT_SOURCE_DIR}/tools/check_exports.sh $<TARGET_FILE:vela>)

# Kernels built for one instruction-set level share no inline code with the rest of the library.
add_test(NAME level_kernels COMMAND ${PROJECT_SOURCE_DIR}/tools/check_level_kernels.sh
                                    "$<TARGET_OBJECTS:vela>" COMMAND_EXPAND_LISTS)

# The generated Unicode tables are reproduced from the pinned data when it is present.
include(${PROJECT_SOURCE_DIR}/tools/unicode/check.cmake)

# A program built by the other compiler links against this library and formats and parses
# 16-bit floats through it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(VELA_OTHER_CXX NAMES clang++)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_program(VELA_OTHER_CXX NAMES g++)
endif()
if(VELA_OTHER_CXX AND NOT VELA_SANITIZE)
  add_test(NAME f16_abi_other_compiler
    COMMAND ${PROJECT_SOURCE_DIR}/tools/check_f16_abi.sh ${VELA_OTHER_CXX} ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:vela>)
endif()

# An installed copy is usable through find_package(vela) and pkg-config.
if(NOT VELA_SANITIZE)
  add_test(NAME install COMMAND ${PROJECT_SOURCE_DIR}/tools/check_install.sh ${PROJECT_BINARY_DIR}
                                ${PROJECT_SOURCE_DIR})
endif()

# The fault-injection shim: preloaded into test programs, it makes chosen C library calls fail
# on a schedule (tests/fault/shim.c). It lives beside the programs it is preloaded into.
add_library(vela_fault SHARED ${PROJECT_SOURCE_DIR}/tests/fault/shim.c)
target_compile_options(vela_fault PRIVATE -fvisibility=hidden -Wall -Wextra)
target_link_libraries(vela_fault PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
set_target_properties(vela_fault PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/programs)
add_dependencies(vela_tests vela_fault)

# The gdb pretty-printers: gdb prints one variable of each library type in tp_gdb_printers,
# with the printers loaded by hand and through libvela.so's .debug_gdb_scripts entry alone.
# Skipped (77) only when gdb is not installed.
foreach(load source section)
  add_test(NAME gdb_printers.${load}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/gdb/printers_test.py
            --program $<TARGET_FILE:tp_gdb_printers> --script ${VELA_GDB_SCRIPT_SOURCE}
            --expected ${PROJECT_SOURCE_DIR}/tests/gdb/printers.expected --load ${load})
  set_tests_properties(gdb_printers.${load} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()
