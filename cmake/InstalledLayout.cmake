# The library and the programs that are installed beside it sit in the build tree as they sit
# once installed (the library folder and bin/ under the build folder), so one relative RUNPATH
# serves both places. The build then needs no RUNPATH rewriting at install, whose room CMake
# makes with a trailing empty entry: an empty entry makes the loader search the current
# directory, where anyone could leave a library of the same name.
if(WIN32 OR APPLE)
  function(vexo_installed_program target)
  endfunction()
  function(vexo_installed_library target)
  endfunction()
  return()
endif()

file(RELATIVE_PATH VEXO_BIN_TO_LIB "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")

function(vexo_installed_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
endfunction()

function(vexo_installed_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/${VEXO_BIN_TO_LIB}")
endfunction()
