# libvela.so: every source under vela/ except unit tests.
file(GLOB_RECURSE VELA_LIB_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/vela/*.cpp ${PROJECT_SOURCE_DIR}/vela/*.S)
list(FILTER VELA_LIB_SOURCES EXCLUDE REGEX "_test\\.cpp$")
file(GLOB_RECURSE VELA_LIB_HEADERS CONFIGURE_DEPENDS
  RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/vela/*.h)
# Helpers shared by unit tests (NAME_test_util.h) sit beside the code but are not installed.
list(FILTER VELA_LIB_HEADERS EXCLUDE REGEX "_test_util\\.h$")

add_library(vela SHARED ${VELA_LIB_SOURCES})

# Kernels for one instruction-set level (NAME_avx2.cpp, NAME_avx512.cpp) are built with that
# level enabled; the rest of the library targets the baseline x86-64 processor and calls them
# only when the feature cache says the processor has the level.
foreach(src ${VELA_LIB_SOURCES})
  if(src MATCHES "_avx2\\.cpp$")
    set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2")
  elseif(src MATCHES "_avx512\\.cpp$")
    set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512bw")
  endif()
endforeach()
add_library(vela::vela ALIAS vela)
set_target_properties(vela PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/vela/vela.map)
target_include_directories(vela PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:include>)
target_compile_features(vela PUBLIC cxx_std_20)
# Calls inside the library bind directly rather than through the PLT; the few entry points a
# program may replace are weak definitions, which keeps them interposable.
target_compile_options(vela PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-fno-semantic-interposition>)
target_link_options(vela PRIVATE
  -Wl,--version-script=${PROJECT_SOURCE_DIR}/vela/vela.map ${VELA_LINK_NO_UNDEFINED})
target_link_libraries(vela PRIVATE vela_warnings $<BUILD_INTERFACE:vela_sanitize>)
find_package(Threads REQUIRED)
target_link_libraries(vela PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

# Symbolization reads ELF and DWARF through elfutils' libelf and libdw, loaded with dlopen on
# the first use: the library needs their headers to build, never their shared objects to link or
# start. Without the headers it builds without them and names frames from the dynamic symbols.
find_path(VELA_LIBDW_INCLUDE_DIR elfutils/libdw.h)
find_path(VELA_GELF_INCLUDE_DIR gelf.h)
if(VELA_LIBDW_INCLUDE_DIR AND VELA_GELF_INCLUDE_DIR)
  target_compile_definitions(vela PRIVATE VELA_HAVE_LIBDW=1)
else()
  message(STATUS "elfutils headers not found: backtraces will name frames without files and lines")
endif()

# The .debug_gdb_scripts entry that makes gdb load the pretty-printers (vela/std/rt/gdb_scripts.cpp)
# names the script in the source tree; the install rewrites it to name the installed copy.
set(VELA_GDB_SCRIPT_SOURCE ${PROJECT_SOURCE_DIR}/tools/gdb/vela_printers.py)
if(VELA_GDB_SCRIPT_SOURCE MATCHES "[\"\\\\\n]")
  message(FATAL_ERROR "the source path may not contain a quote, a backslash or a newline: "
                      "it is written into an assembler string")
endif()
set_source_files_properties(${PROJECT_SOURCE_DIR}/vela/std/rt/gdb_scripts.cpp PROPERTIES
  COMPILE_DEFINITIONS "VELA_GDB_SCRIPT=\"${VELA_GDB_SCRIPT_SOURCE}\"")
