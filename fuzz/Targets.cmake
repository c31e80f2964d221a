# The fuzz targets and what each is built from; shared by the libFuzzer build (fuzz/) and the
# corpus replay of the test build (tests/fuzz-regressions/). Each target is an executable
# named <name>_fuzz (libFuzzer) or <name>_replay (replay), from the sources given.
set(VEXO_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VEXO_FUZZ_TARGETS hex_loader enumeration target_info programming_answers exchange_answers
    trace_reader)
# The sysfs enumeration exists on Linux only.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(APPEND VEXO_FUZZ_TARGETS uevent)
endif()

# Defines vexo_fuzz_sources_<name> and vexo_fuzz_libs_<name> in the caller's scope.
macro(vexo_fuzz_target_sources)
  set(vexo_fuzz_sources_hex_loader
      ${VEXO_FUZZ_DIR}/hex_loader_fuzz.cpp ${VEXO_FUZZ_DIR}/HexLoaderModel.cpp
      ${PROJECT_SOURCE_DIR}/vexolib/src/HexLoader.cpp
      ${PROJECT_SOURCE_DIR}/vexolib/src/HexStream.cpp
      ${PROJECT_SOURCE_DIR}/vexolib/src/MemoryRegion.cpp)
  set(vexo_fuzz_includes_hex_loader ${PROJECT_SOURCE_DIR}/vexolib/src)
  set(vexo_fuzz_libs_hex_loader "")

  # The Windows backend's SetupAPI walk against the fake SetupAPI of its tests.
  set(vexo_windows_fake_dir ${PROJECT_SOURCE_DIR}/tests/windows-rules)
  set(vexo_fuzz_sources_enumeration ${VEXO_FUZZ_DIR}/enumeration_fuzz.cpp
      ${vexo_windows_fake_dir}/FakeHid.cpp ${vexo_windows_fake_dir}/FakeKernel32.cpp
      ${vexo_windows_fake_dir}/FakeMutexes.cpp ${vexo_windows_fake_dir}/FakeSetupApi.cpp
      ${vexo_windows_fake_dir}/FakeUser32.cpp ${vexo_windows_fake_dir}/FakeWindows.cpp)
  set(vexo_fuzz_includes_enumeration ${vexo_windows_fake_dir})
  set(vexo_fuzz_libs_enumeration vexo_windows_rules)

  set(vexo_fuzz_sources_target_info ${VEXO_FUZZ_DIR}/target_info_fuzz.cpp)
  set(vexo_fuzz_includes_target_info "")
  set(vexo_fuzz_libs_target_info vexolib_sim)

  set(vexo_fuzz_sources_programming_answers ${VEXO_FUZZ_DIR}/programming_answers_fuzz.cpp)
  set(vexo_fuzz_includes_programming_answers "")
  set(vexo_fuzz_libs_programming_answers vexolib_sim)

  set(vexo_fuzz_sources_exchange_answers ${VEXO_FUZZ_DIR}/exchange_answers_fuzz.cpp)
  set(vexo_fuzz_includes_exchange_answers "")
  set(vexo_fuzz_libs_exchange_answers vexolib_sim)

  set(vexo_fuzz_sources_trace_reader ${VEXO_FUZZ_DIR}/trace_reader_fuzz.cpp)
  set(vexo_fuzz_includes_trace_reader "")
  set(vexo_fuzz_libs_trace_reader vexo_emulator)

  set(vexo_fuzz_sources_uevent ${VEXO_FUZZ_DIR}/uevent_fuzz.cpp
      ${PROJECT_SOURCE_DIR}/vexolib/platform/linux/FirstIdMatch.cpp
      ${PROJECT_SOURCE_DIR}/vexolib/platform/linux/HidrawEnumerator.cpp
      ${PROJECT_SOURCE_DIR}/vexolib/platform/linux/SysfsFiles.cpp)
  set(vexo_fuzz_includes_uevent ${PROJECT_SOURCE_DIR}/vexolib/platform/linux)
  set(vexo_fuzz_libs_uevent "")
endmacro()
