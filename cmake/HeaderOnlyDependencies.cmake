include_guard(GLOBAL)
# The header-only libraries the vexo tool uses, CLI11 (Debian libcli11-dev) and nlohmann/json
# (nlohmann-json3-dev), as INTERFACE targets. Every build takes the same headers from the
# machine's include folder, also the mingw cross build: it must not see /usr/include itself
# (glibc's headers would shadow its own), so the targets point into a folder of the build tree
# that holds links to just these two libraries' folders.
set(VEXO_CLI11_INCLUDE_DIR /usr/include CACHE PATH "The folder that holds CLI/CLI.hpp")
set(VEXO_NLOHMANN_JSON_INCLUDE_DIR /usr/include CACHE PATH
    "The folder that holds nlohmann/json.hpp")

set(vexo_header_links ${PROJECT_BINARY_DIR}/header-only-dependencies)
file(MAKE_DIRECTORY ${vexo_header_links})

function(vexo_header_only_dependency target folder probe dir package)
  if(NOT EXISTS ${dir}/${probe})
    message(FATAL_ERROR "${dir}/${probe} not found: apt-get install ${package} "
            "(or set the cache variable that names its folder)")
  endif()
  # Made afresh at every configure, so that it follows the cache variable.
  file(REMOVE ${vexo_header_links}/${folder})
  file(CREATE_LINK ${dir}/${folder} ${vexo_header_links}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE)
  # SYSTEM: the project's warning flags are errors, and they are not meant for these headers.
  target_include_directories(${target} SYSTEM INTERFACE ${vexo_header_links})
endfunction()

vexo_header_only_dependency(vexo_cli11 CLI CLI/CLI.hpp ${VEXO_CLI11_INCLUDE_DIR} libcli11-dev)
vexo_header_only_dependency(vexo_nlohmann_json nlohmann nlohmann/json.hpp
                            ${VEXO_NLOHMANN_JSON_INCLUDE_DIR} nlohmann-json3-dev)
