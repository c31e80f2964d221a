# Included by the packaging files before include(CPack). The in-tree test image must not reach a
# user as the Tilo ZE firmware: a build that carries it is packaged only when configured with
# VEXO_ALLOW_TEST_IMAGE=ON, and then under a file name that ends in "-test-image". cpack reads
# TestImagePackageCheck.cmake before it packages anything, so `cpack` and the `package` target
# both stop there.
get_property(CPACK_VEXO_TEST_IMAGE GLOBAL PROPERTY VEXO_CARRIES_TEST_IMAGE)
set(CPACK_VEXO_ALLOW_TEST_IMAGE ${VEXO_ALLOW_TEST_IMAGE})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/TestImagePackageCheck.cmake)
if(CPACK_VEXO_TEST_IMAGE)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         " This build carries a test image, not the Tilo ZE firmware: it is for tests only.")
  # The ZIP's name is fixed here; the DEB's, which holds the architecture, when cpack runs.
  if(CPACK_PACKAGE_FILE_NAME)
    string(APPEND CPACK_PACKAGE_FILE_NAME -test-image)
  endif()
endif()
