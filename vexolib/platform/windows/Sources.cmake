# The Windows backend. To be rewritten on the HID seam.
set(VEXO_NATIVE_SOURCES ${VEXO_OWN_CLAIMS_SOURCES})
set(VEXO_NATIVE_LIBRARIES "")
