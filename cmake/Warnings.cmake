# Warnings are errors for the project's own code; third-party code is not built with these.
function(vexo_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                           -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast
                           -Woverloaded-virtual -Wnull-dereference -Werror)
  endif()
endfunction()
