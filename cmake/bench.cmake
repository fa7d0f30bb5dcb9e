# bench/NAME_bench.cpp -> bench_NAME, each measured beside its peers in the same binary.
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found; benchmarks are not built")
  return()
endif()
find_package(fmt QUIET)
find_package(PkgConfig QUIET)
set(VELA_BENCH_PEERS)
if(fmt_FOUND)
  list(APPEND VELA_BENCH_PEERS fmt::fmt)
endif()
find_library(VELA_DOUBLE_CONVERSION double-conversion)
if(VELA_DOUBLE_CONVERSION)
  list(APPEND VELA_BENCH_PEERS ${VELA_DOUBLE_CONVERSION})
endif()
find_library(VELA_SIMDJSON simdjson)
if(VELA_SIMDJSON)
  list(APPEND VELA_BENCH_PEERS ${VELA_SIMDJSON})
endif()
file(GLOB VELA_BENCHES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src ${VELA_BENCHES})
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "_bench$" "" name ${name})
  add_executable(bench_${name} ${src})
  target_link_libraries(bench_${name} PRIVATE vela benchmark::benchmark ${VELA_BENCH_PEERS}
    vela_warnings vela_sanitize)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endforeach()

# absl::Mutex is the lock benchmarks' third peer.
find_package(absl QUIET)
if(absl_FOUND AND TARGET bench_locks)
  target_link_libraries(bench_locks PRIVATE absl::synchronization)
  target_compile_definitions(bench_locks PRIVATE VELA_BENCH_HAVE_ABSL=1)
endif()
# The ordered map is measured against Abseil's B-tree; without Abseil that binary is skipped.
if(TARGET bench_btree)
  if(absl_FOUND)
    target_link_libraries(bench_btree PRIVATE absl::btree)
  else()
    set_target_properties(bench_btree PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()

# absl::flat_hash_map is the hash map benchmarks' peer beside std::unordered_map.
if(absl_FOUND AND TARGET bench_hash_map)
  target_link_libraries(bench_hash_map PRIVATE absl::flat_hash_map absl::hash)
  target_compile_definitions(bench_hash_map PRIVATE VELA_BENCH_HAVE_ABSL=1)
endif()

# The backtrace benchmarks' peers: Boost.Stacktrace over libbacktrace and libdw's dwfl (libunwind
# is opened with dlopen);
# and the two hello-world programs whose start-up they time.
if(TARGET bench_backtrace)
  find_library(VELA_LIBDW_PEER dw)
  # libbacktrace's headers ship inside g++'s own include directory, which clang does not search
  # (and whose intrinsics headers clang must not see), so a copy of just those two goes beside
  # the benchmark.
  file(GLOB VELA_LIBBACKTRACE_HEADERS /usr/lib/gcc/x86_64-linux-gnu/*/include/backtrace*.h)
  if(VELA_LIBBACKTRACE_HEADERS)
    file(COPY ${VELA_LIBBACKTRACE_HEADERS} DESTINATION ${PROJECT_BINARY_DIR}/bench/libbacktrace)
    target_include_directories(bench_backtrace SYSTEM PRIVATE ${PROJECT_BINARY_DIR}/bench/libbacktrace)
  endif()
  target_link_libraries(bench_backtrace PRIVATE ${VELA_LIBDW_PEER} backtrace
    ${CMAKE_DL_LIBS} Threads::Threads)
  target_compile_definitions(bench_backtrace PRIVATE VELA_BENCH_DIR="${PROJECT_BINARY_DIR}/bench")
  add_executable(bench_hello_vela ${PROJECT_SOURCE_DIR}/bench/hello_vela.cpp)
  add_executable(bench_hello_cxx ${PROJECT_SOURCE_DIR}/bench/hello_cxx.cpp)
  # Like every program in the tree, they take the sanitizer options (a clang-sanitized library
  # needs its runtime from the program).
  target_link_libraries(bench_hello_vela PRIVATE vela vela_sanitize)
  target_link_libraries(bench_hello_cxx PRIVATE vela_sanitize)
  set_target_properties(bench_hello_vela bench_hello_cxx PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  add_dependencies(bench_backtrace bench_hello_vela bench_hello_cxx)
endif()
