# The Windows rules that are plain logic over the system functions the backend binds (the
# SetupAPI walk, the opens and transfers, the claims, the registration record, the message
# box's arguments). They call the system only through the tables of SystemCalls.h, so they are
# built on every system and tested there against a fake of those functions.
add_library(vexo_windows_rules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BridgeClaim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BridgeClaim.h
  ${CMAKE_CURRENT_LIST_DIR}/ErrorBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorBox.h
  ${CMAKE_CURRENT_LIST_DIR}/HidFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HidFile.h
  ${CMAKE_CURRENT_LIST_DIR}/HidInterfaceWalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HidInterfaceWalk.h
  ${CMAKE_CURRENT_LIST_DIR}/HidNotification.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HidNotification.h
  ${CMAKE_CURRENT_LIST_DIR}/SystemCalls.h
  ${CMAKE_CURRENT_LIST_DIR}/UniqueHandle.h
  ${CMAKE_CURRENT_LIST_DIR}/Utf16.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utf16.h
  ${CMAKE_CURRENT_LIST_DIR}/Win32Types.h
  ${VEXO_OWN_CLAIMS_SOURCES}
  ${VEXO_TRANSFER_GATE_SOURCES})
target_include_directories(vexo_windows_rules PUBLIC ${CMAKE_CURRENT_LIST_DIR})
find_package(Threads REQUIRED)
target_link_libraries(vexo_windows_rules PUBLIC Threads::Threads)
vexo_warnings(vexo_windows_rules)
