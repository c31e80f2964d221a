# Runs TILO_ZE_update with the key "q", which quits at the menu before any device is looked
# for, and checks what the program says about its firmware image: a build that carries the test
# image says so on standard error, as one line, and nothing else; standard output holds the
# dialogue alone.
#
#   cmake -DPROGRAM=<TILO_ZE_update> -DTEST_IMAGE=<ON|OFF> -DWORK_DIR=<folder> -P StartNotice.cmake
set(keys ${WORK_DIR}/start-notice-keys.txt)
file(WRITE ${keys} "q")
execute_process(COMMAND ${PROGRAM}
                INPUT_FILE ${keys}
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE exit_code
                TIMEOUT 30)
file(REMOVE ${keys})

if(TEST_IMAGE)
  set(expected_errors "this build carries a test image, not the Tilo ZE firmware\n")
else()
  set(expected_errors "")
endif()
string(REPEAT "-" 29 rule)
set(expected_output
    "\nTILO ZE update (version 1.1, 20/03/2017)\n${rule}\n\n1) Vexo\nq) quit\n\nselect: q\n")

if(NOT exit_code STREQUAL "0" OR NOT errors STREQUAL expected_errors
   OR NOT output STREQUAL expected_output)
  message(FATAL_ERROR "exit code ${exit_code}\n--- standard error, expected:\n${expected_errors}"
                      "--- got:\n${errors}\n--- standard output, expected:\n${expected_output}"
                      "--- got:\n${output}")
endif()
