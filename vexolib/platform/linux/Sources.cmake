# The Linux backend: sysfs enumeration, one hidraw descriptor per handle with poll() and an
# eventfd to cancel, flock claims, inotify hot-plug, syslog, events on futex words, and the
# epoll descriptor of a thread's loop. Compiled once, as an object library: VexoLib takes its
# objects, and the backend's tests and benchmarks link it directly.
set(VEXO_LINUX_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(vexolib_linux OBJECT
  ${VEXO_LINUX_DIR}/ClaimLock.cpp
  ${VEXO_LINUX_DIR}/ClaimLock.h
  ${VEXO_LINUX_DIR}/ClaimHolder.cpp
  ${VEXO_LINUX_DIR}/ClaimHolder.h
  ${VEXO_LINUX_DIR}/FirstIdMatch.cpp
  ${VEXO_LINUX_DIR}/FirstIdMatch.h
  ${VEXO_LINUX_DIR}/HidChanges.cpp
  ${VEXO_LINUX_DIR}/HidChanges.h
  ${VEXO_LINUX_DIR}/HidClaim.cpp
  ${VEXO_LINUX_DIR}/HidOpen.cpp
  ${VEXO_LINUX_DIR}/HidrawDevice.cpp
  ${VEXO_LINUX_DIR}/HidrawDevice.h
  ${VEXO_LINUX_DIR}/HidrawEnumerator.cpp
  ${VEXO_LINUX_DIR}/HidrawEnumerator.h
  ${VEXO_LINUX_DIR}/MonotonicDeadline.h
  ${VEXO_LINUX_DIR}/HotplugMonitor.cpp
  ${VEXO_LINUX_DIR}/HotplugMonitor.h
  ${VEXO_LINUX_DIR}/LoopDescriptor.cpp
  ${VEXO_LINUX_DIR}/NodeOpen.cpp
  ${VEXO_LINUX_DIR}/NodeOpen.h
  ${VEXO_LINUX_DIR}/Output.cpp
  ${VEXO_LINUX_DIR}/SysfsFiles.cpp
  ${VEXO_LINUX_DIR}/SysfsFiles.h
  ${VEXO_LINUX_DIR}/Threads.cpp
  ${VEXO_LINUX_DIR}/Time.cpp
  ${VEXO_LINUX_DIR}/UniqueFd.h
  ${VEXO_LINUX_DIR}/FutexEvent.cpp
  ${VEXO_MESSAGE_LOOP_SOURCES}
  ${VEXO_OWN_CLAIMS_SOURCES}
  ${VEXO_TRANSFER_GATE_SOURCES})
target_include_directories(vexolib_linux PUBLIC ${VEXO_LINUX_DIR}/..)
find_package(Threads REQUIRED)
target_link_libraries(vexolib_linux PUBLIC Threads::Threads)
vexo_warnings(vexolib_linux)

set(VEXO_NATIVE_SOURCES $<TARGET_OBJECTS:vexolib_linux>)
set(VEXO_NATIVE_LIBRARIES "")
