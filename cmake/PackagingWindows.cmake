# The Windows build as one ZIP, made by CPack from the same build (`cpack --preset windows`, or
# `cpack -G ZIP` in the build folder): bin/ holds TILO_ZE_update.exe and vexo.exe with
# VexoLib.dll beside them, so the programs run from wherever the archive is unpacked; include/
# the headers; lib/ the import library, the CMake package (find_package(VexoLib)) and the
# pkg-config file; share/man/man1 vexo's man page.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME TILO_ZE_update)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TILO ZE updater developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Tilo ZE firmware updater (TILO_ZE_update), the vexo tool and the VexoLib device library")
# win64 or win32, by the build's pointer size.
math(EXPR vexo_windows_bits "${CMAKE_SIZEOF_VOID_P} * 8")
set(CPACK_PACKAGE_FILE_NAME TILO_ZE_update-${PROJECT_VERSION}-win${vexo_windows_bits})
# One folder inside the archive, named like the archive, rather than files spilled wherever
# it is unpacked.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

include(${CMAKE_CURRENT_LIST_DIR}/TestImagePackaging.cmake)
include(CPack)
