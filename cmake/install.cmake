# Installed copies are found with find_package(vela) (target vela::vela) or pkg-config.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
install(TARGETS vela EXPORT vela-targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(h ${VELA_LIB_HEADERS})
  get_filename_component(dir ${h} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${h} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir})
endforeach()
install(EXPORT vela-targets NAMESPACE vela:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vela)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vela-config.cmake.in
  ${PROJECT_BINARY_DIR}/vela-config.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vela)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vela-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vela-config.cmake ${PROJECT_BINARY_DIR}/vela-config-version.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vela)
file(RELATIVE_PATH VELA_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" VELA_PC_TO_PREFIX "${VELA_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vela.pc.in ${PROJECT_BINARY_DIR}/vela.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vela.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The gdb pretty-printers go under gdb's auto-load directory of the prefix, which gdb's default
# safe-path admits for a /usr install, and the installed library's .debug_gdb_scripts entry is
# rewritten to name that copy (the build names the copy in the source tree). The path is that
# of the prefix given at install time; DESTDIR is only where the files are staged.
set(VELA_GDB_SCRIPT_DIR ${CMAKE_INSTALL_DATADIR}/gdb/auto-load/vela)
install(FILES ${PROJECT_SOURCE_DIR}/tools/gdb/vela_printers.py DESTINATION ${VELA_GDB_SCRIPT_DIR})
find_program(VELA_OBJCOPY NAMES objcopy REQUIRED)
install(CODE "
  set(lib \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:vela>\")
  set(script \"\${CMAKE_INSTALL_PREFIX}/${VELA_GDB_SCRIPT_DIR}/vela_printers.py\")
  set(entry \"${PROJECT_BINARY_DIR}/debug_gdb_scripts.bin\")
  # One entry: the byte 1 (a Python file) and the path with its NUL.
  execute_process(COMMAND sh -c \"printf '\\\\001%s\\\\000' \\\"\\$1\\\" > \\\"\\$2\\\"\" sh \${script} \${entry}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"could not write the .debug_gdb_scripts entry\")
  endif()
  # A stripped library (install --strip) has lost the section: it is added back.
  execute_process(COMMAND ${VELA_OBJCOPY} --update-section .debug_gdb_scripts=\${entry} \${lib}
                  RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    execute_process(COMMAND ${VELA_OBJCOPY} --add-section .debug_gdb_scripts=\${entry}
                            --set-section-flags .debug_gdb_scripts=readonly \${lib}
                    RESULT_VARIABLE rc)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"objcopy could not name the gdb printers in \${lib}\")
  endif()
  message(STATUS \"gdb printers: \${script}\")
")
