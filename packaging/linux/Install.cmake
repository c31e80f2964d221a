# What a Linux installation carries besides the library and the program: the udev rule that lets
# the logged-in user open the bridge's hidraw nodes.
#
# lib/udev/rules.d below the prefix: udev reads /usr/lib/udev/rules.d (the package's prefix) and
# /usr/local/lib/udev/rules.d (a local `cmake --install`). Not GNUInstallDirs' LIBDIR, which is
# lib/<multiarch> for the /usr prefix on Debian.
set(VEXO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule is installed, relative to the prefix or absolute")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/70-vexo-bridge.rules DESTINATION ${VEXO_UDEV_RULES_DIR})
