# The Windows backend of VexoLib.dll: the seam's calls on the system functions, bound at run
# time, with the Windows rules of Rules.cmake behind them. vexo_windows_backend holds all of it
# but the message box, which the smoke tests (tests/windows) replace with a recording one.
add_library(vexo_windows_backend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BoundCalls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoundCalls.h
  ${CMAKE_CURRENT_LIST_DIR}/HidAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemDll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemDll.h
  ${CMAKE_CURRENT_LIST_DIR}/ThreadTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32Api.h
  ${VEXO_THREAD_EVENT_SOURCES})
target_link_libraries(vexo_windows_backend PUBLIC vexo_windows_rules)
vexo_warnings(vexo_windows_backend)

set(VEXO_NATIVE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp)
set(VEXO_NATIVE_LIBRARIES vexo_windows_backend)
