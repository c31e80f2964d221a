# The fuzz targets and what each is built from; shared by the libFuzzer build (fuzz/) and the
# corpus replay of the test build (tests/fuzz-regressions/). Each target is an executable
# named <name>_fuzz (libFuzzer) or <name>_replay (replay), from the sources given.
set(VEXO_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VEXO_FUZZ_TARGETS hex_loader enumeration target_info)

# Defines vexo_fuzz_sources_<name> and vexo_fuzz_libs_<name> in the caller's scope.
macro(vexo_fuzz_target_sources)
  set(vexo_fuzz_sources_hex_loader
      ${VEXO_FUZZ_DIR}/hex_loader_fuzz.cpp ${VEXO_FUZZ_DIR}/HexLoaderModel.cpp
      ${PROJECT_SOURCE_DIR}/vexolib/src/HexLoader.cpp
      ${PROJECT_SOURCE_DIR}/vexolib/src/MemoryRegion.cpp)
  set(vexo_fuzz_includes_hex_loader ${PROJECT_SOURCE_DIR}/vexolib/src)
  set(vexo_fuzz_libs_hex_loader "")

  set(vexo_fuzz_sources_enumeration ${VEXO_FUZZ_DIR}/enumeration_fuzz.cpp)
  set(vexo_fuzz_includes_enumeration ${PROJECT_SOURCE_DIR}/vexolib/platform)
  set(vexo_fuzz_libs_enumeration vexolib_sim)

  set(vexo_fuzz_sources_target_info ${VEXO_FUZZ_DIR}/target_info_fuzz.cpp)
  set(vexo_fuzz_includes_target_info "")
  set(vexo_fuzz_libs_target_info vexolib_sim)
endmacro()
