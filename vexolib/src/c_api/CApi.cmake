# The C interface (<vexolib/vexolib.h>): compiled into the device object's code, so that the
# shared library and the simulated test build both have it. On ELF systems its names get the
# symbol version of this release; the C++ names stay as they are.
target_sources(vexolib_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BridgeList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Exchanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Loading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Programming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Status.cpp)

if(NOT WIN32 AND NOT APPLE)
  set(VEXO_C_API_VERSION_NODE "VEXOLIB_${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
  set(vexo_version_script ${CMAKE_CURRENT_BINARY_DIR}/VexoLib.map)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/VexoLib.map.in ${vexo_version_script} @ONLY)
  target_link_options(VexoLib PRIVATE -Wl,--version-script=${vexo_version_script})
  set_property(TARGET VexoLib APPEND PROPERTY LINK_DEPENDS ${vexo_version_script})
endif()
