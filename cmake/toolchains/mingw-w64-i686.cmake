# Cross build for 32-bit Windows with Debian's mingw-w64 toolchain (g++-mingw-w64-i686-posix):
# the build whose SetupAPI records are packed (Platform.h). Its tests run under Wine's 32-bit
# side (Debian's wine32), in a 64-bit prefix as on a 64-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VEXO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwW64.cmake)
