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
