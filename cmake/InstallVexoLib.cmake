# Installs the library, its headers, a CMake package (find_package(VexoLib) ->
# VexoLib::VexoLib) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS VexoLib EXPORT VexoLibTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/vexolib/include/vexolib
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VexoLibTargets NAMESPACE VexoLib::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VexoLib)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VexoLibConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VexoLibConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VexoLib)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VexoLibConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VexoLibConfig.cmake
              ${PROJECT_BINARY_DIR}/VexoLibConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VexoLib)

file(RELATIVE_PATH VEXO_PC_PREFIX_FROM_PCDIR "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" VEXO_PC_PREFIX_FROM_PCDIR "${VEXO_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vexolib.pc.in ${PROJECT_BINARY_DIR}/vexolib.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vexolib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
