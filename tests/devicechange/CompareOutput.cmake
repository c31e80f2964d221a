# Runs PROGRAM (through EMULATOR, a |-separated command, when given) and compares what it
# prints with the transcript in EXPECTED, line ends aside.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} OUTPUT_VARIABLE actual RESULT_VARIABLE code)
string(REPLACE "\r\n" "\n" actual "${actual}")
file(READ ${EXPECTED} expected)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${code}")
endif()
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} printed:\n${actual}\nbut the transcript says:\n${expected}")
endif()
