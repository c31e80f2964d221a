# The simulated platform: the emulated devices on a virtual clock.
add_library(vexolib_sim STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LoopDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scheduler.h
  ${CMAKE_CURRENT_LIST_DIR}/SimHid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimState.h
  ${CMAKE_CURRENT_LIST_DIR}/SimWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimWorld.h
  ${CMAKE_CURRENT_LIST_DIR}/TracePlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TracePlayer.h
  ${CMAKE_CURRENT_LIST_DIR}/../common/TransferGate.h
  ${VEXO_MESSAGE_LOOP_SOURCES}
  $<TARGET_OBJECTS:vexolib_core>)
target_include_directories(vexolib_sim PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(vexolib_sim PUBLIC VEXOLIB_STATIC)
target_link_libraries(vexolib_sim PUBLIC vexolib_core vexo_emulator)
vexo_warnings(vexolib_sim)
