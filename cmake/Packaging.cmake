# Packages built with CPack from the same build: on Linux a Debian package of the library, the
# program and the udev rule (`cpack -G DEB` in the build folder, or `cmake --build . -t package`).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
endif()

if(NOT UNIX OR APPLE)
  return()
endif()

include(${PROJECT_SOURCE_DIR}/packaging/linux/Install.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilo-ze-update)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TILO ZE updater developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Tilo ZE firmware updater (TILO_ZE_update), the vexo tool and the VexoLib device library")
set(CPACK_PACKAGE_DESCRIPTION
    "TILO_ZE_update rewrites the firmware of a Tilo ZE unit through the Vexo USB HID bridge \
(vendor 04D8, product F1C5). The package carries the program, vexo (a command-line tool for \
developers, service technicians and scripts: bridge list, HEX file flashing with exit codes, \
JSON and a progress bar) with its man page, the VexoLib shared library with its headers, CMake \
package and pkg-config file (a C interface too), the vexolib module for Python 3, and a udev \
rule that lets the logged-in user open the bridge without root.")
# A build with GTK 4 carries the update in a window too.
if(TARGET TILO_ZE_updater)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " With it comes TILO_ZE_updater, the same update in a \
window (GTK 4), among the desktop's applications as TILO ZE update.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TILO ZE updater developers <tilo-ze-update@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS udev)
# The vexolib module for Python 3 (/usr/lib/python3/dist-packages/vexolib) needs Python only
# where it is used.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3)
# Dependencies from the binaries themselves; the shlibs file and the ldconfig trigger for the
# library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/linux/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

include(${CMAKE_CURRENT_LIST_DIR}/TestImagePackaging.cmake)
include(CPack)
