# Turns an Intel HEX file into a list of C++ string literals, one record per line.
# Usage: cmake -DINPUT=<file.hex> -DOUTPUT=<file.inc> -P EmbedHex.cmake
#
# file(READ) rather than file(STRINGS): the latter converts Intel HEX to binary on its own.

file(READ "${INPUT}" content)
string(REPLACE "\r" "" content "${content}")
# Only record characters may reach a string literal (and a ';' would split the list below).
if(content MATCHES "[^:0-9A-Fa-f\n]")
  message(FATAL_ERROR "${INPUT}: only ':', hexadecimal digits and line ends are allowed")
endif()
string(REPLACE "\n" ";" lines "${content}")

set(out "// Generated from ${INPUT} by EmbedHex.cmake; edit the .hex file instead.\n")
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^:")
    message(FATAL_ERROR "${INPUT}: a record does not start with ':': ${line}")
  endif()
  string(APPEND out "\"${line}\",\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${INPUT}: no records")
endif()

file(WRITE "${OUTPUT}.tmp" "${out}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
