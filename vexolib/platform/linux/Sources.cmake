# The Linux backend (hidraw, sysfs, poll). To be rewritten on the HID seam.
set(VEXO_NATIVE_SOURCES
  ${VEXO_MESSAGE_LOOP_SOURCES} ${VEXO_THREAD_EVENT_SOURCES} ${VEXO_OWN_CLAIMS_SOURCES})
set(VEXO_NATIVE_LIBRARIES "")
