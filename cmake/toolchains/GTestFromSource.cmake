# A cross build cannot use the build machine's GoogleTest libraries, so find_package(GTest)
# is answered with GoogleTest built from Debian's source package (/usr/src/googletest) by the
# same toolchain as the tests. Set through CMAKE_PROJECT_TOP_LEVEL_INCLUDES (the Windows
# presets do); native builds are left to the ordinary find_package.
set(VEXO_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")

macro(vexo_gtest_from_source method package)
  if(CMAKE_CROSSCOMPILING AND "${package}" STREQUAL "GTest")
    if(NOT TARGET gtest)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
      add_subdirectory(${VEXO_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
      # Recent GoogleTest versions define the GTest:: names themselves; older ones do not.
      foreach(vexo_gtest_target IN ITEMS gtest gtest_main gmock gmock_main)
        if(NOT TARGET GTest::${vexo_gtest_target})
          add_library(GTest::${vexo_gtest_target} ALIAS ${vexo_gtest_target})
        endif()
      endforeach()
    endif()
    set(GTest_FOUND TRUE)
  else()
    find_package(${package} ${ARGN} BYPASS_PROVIDER)
  endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER vexo_gtest_from_source SUPPORTED_METHODS FIND_PACKAGE)
