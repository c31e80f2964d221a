# Read by cpack, once per generator, before it packages anything (CPACK_PROJECT_CONFIG_FILE, set
# by TestImagePackaging.cmake): refuses a build that carries the test image unless it was
# allowed, and names the Debian package of an allowed one.
if(CPACK_VEXO_TEST_IMAGE)
  if(NOT CPACK_VEXO_ALLOW_TEST_IMAGE)
    message(FATAL_ERROR
      "This build carries the test image, not the Tilo ZE firmware, and is not packaged: a unit "
      "updated from the package would be written with code that does not run.\n"
      "To package a release, configure with -DVEXO_FIRMWARE_HEX=/path/tilo_ze.hex (the real "
      "image). To package the test image all the same, for tests, configure with "
      "-DVEXO_ALLOW_TEST_IMAGE=ON: the package's file name then ends in -test-image.")
  endif()
  if(CPACK_GENERATOR STREQUAL "DEB")
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
      execute_process(COMMAND dpkg --print-architecture
                      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                      OUTPUT_STRIP_TRAILING_WHITESPACE
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(CPACK_DEBIAN_FILE_NAME
        "${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-test-image.deb")
  endif()
endif()
