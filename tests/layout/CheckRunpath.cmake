# Usage: cmake -DPROGRAMS=<file;file...> -P CheckRunpath.cmake
# An empty RUNPATH entry (a leading, trailing or doubled ':') makes the loader search the current
# directory for libraries; every entry must name a folder.
foreach(program IN LISTS PROGRAMS)
  file(READ_ELF "${program}" RUNPATH runpath RPATH rpath)
  foreach(kind runpath rpath)
    set(value "${${kind}}")
    if(value STREQUAL "")
      continue()
    endif()
    # READ_ELF gives the entries as a CMake list.
    if(value MATCHES "^[:;]|[:;]$|[:;][:;]")
      message(FATAL_ERROR "${program}: ${kind} '${value}' has an empty entry")
    endif()
    message(STATUS "${program}: ${kind} ${value}")
  endforeach()
endforeach()
