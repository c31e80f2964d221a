# Runs cpack on the build's own package configuration, which carries the test image and was not
# allowed to package it: cpack must fail, say how to give the real image or allow the test
# image, and leave no package behind.
#
#   cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DWORK_DIR=<empty folder>
#         -P RefusesTestImage.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK_DIR}
                RESULT_VARIABLE exit_code
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
file(GLOB packages ${WORK_DIR}/*.deb ${WORK_DIR}/*.zip)

if(exit_code EQUAL 0 OR packages)
  message(FATAL_ERROR "cpack packaged a test-image build (exit code ${exit_code}): ${packages}\n"
                      "${output}")
endif()
foreach(words "carries the test image, not the Tilo ZE firmware, and is not packaged"
              "-DVEXO_FIRMWARE_HEX=/path/tilo_ze.hex" "-DVEXO_ALLOW_TEST_IMAGE=ON")
  string(FIND "${flat}" "${words}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "cpack's refusal does not say \"${words}\":\n${output}")
  endif()
endforeach()
message(STATUS "refused, exit code ${exit_code}")
