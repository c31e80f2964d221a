# Runs TILO_ZE_update with the keys "1", "9" and "x" on standard input, a file rather than a
# console, and expects the whole dialogue down to "DEVICE NOT FOUND" and exit code 0: the menu,
# "1" echoed, the warning, "9" not echoed, the result line, the last prompt and "x" echoed.
#
#   cmake -DEMULATOR=<runner, list items separated by | or ;> -DPROGRAM=<TILO_ZE_update.exe>
#         [-DDLL_DIR=<folder of VexoLib.dll>] [-DWORK_DIR=<folder for the key file>]
#         -P UpdaterDialogue.cmake
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
if(NOT WORK_DIR)
  set(WORK_DIR ${CMAKE_CURRENT_BINARY_DIR})
endif()
if(DLL_DIR)
  # The build tree keeps VexoLib.dll apart from the program; Wine finds it through WINEPATH.
  string(REPLACE "/" "\\" dll_dir_windows "Z:${DLL_DIR}")
  set(ENV{WINEPATH} "${dll_dir_windows}")
endif()

set(keys ${WORK_DIR}/updater-dialogue-keys.txt)
file(WRITE ${keys} "19x")
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
                INPUT_FILE ${keys}
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE exit_code
                TIMEOUT 60)
file(REMOVE ${keys})

string(REPEAT "-" 29 short_rule)
string(REPEAT "-" 65 rule)
string(CONCAT expected
  "\n"
  "TILO ZE update (version 1.1, 20/03/2017)\n"
  "${short_rule}\n"
  "\n"
  "1) Vexo\n"
  "q) quit\n"
  "\nselect: 1\n"
  "\n\n"
  "${rule}\n"
  "Please close all running programs and disable energy saving mode,\n"
  "screen saver and anti-virus softwares.                           \n"
  "\n"
  "Press '9' to proceed or any other key to return to main menu.    \n"
  "${rule}\n"
  "\n\n"
  "DEVICE NOT FOUND\n"
  "Press any key.\n"
  "x")
# Standard output is in text mode on Windows: each line ends in CR LF there.
string(REPLACE "\r\n" "\n" output "${output}")

if(NOT exit_code STREQUAL "0")
  message(FATAL_ERROR "exit code ${exit_code}, expected 0\noutput:\n${output}\nerrors:\n${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the dialogue differs\n--- expected:\n${expected}\n--- got:\n${output}\n"
                      "--- errors:\n${errors}")
endif()
message(STATUS "dialogue as expected, exit code 0")
