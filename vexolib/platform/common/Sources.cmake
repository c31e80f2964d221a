# Shared by several backends; each backend's Sources.cmake takes what it needs.
# The per-thread message loop of the systems without one of their own (Linux, simulated).
# Each backend that takes it gives LoopDescriptor::Open, the descriptor a host's own loop polls.
set(VEXO_MESSAGE_LOOP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostPolledLoop.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/LoopDescriptor.h
                              ${CMAKE_CURRENT_LIST_DIR}/LoopQueue.h
                              ${CMAKE_CURRENT_LIST_DIR}/MessageLoop.cpp)
# Events on the real clock (mutex and condition variable).
set(VEXO_THREAD_EVENT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThreadEvent.cpp)
# The interfaces this process's programming runs claim.
set(VEXO_OWN_CLAIMS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/OwnClaims.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/OwnClaims.h)
# The rule between a HID handle's transfers and its Cancel; with a lock of its own for the
# backends that wait in the system.
set(VEXO_TRANSFER_GATE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferGate.h
                               ${CMAKE_CURRENT_LIST_DIR}/LockedTransferGate.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/LockedTransferGate.h)
