# Writes OUTPUT: a C++ source that holds every script of every .js file directly in SCRIPT_DIR as a raw string
# literal, looked up by file name without extension through halvex::ipc::embeddedScript().
file(GLOB SCRIPTS ${SCRIPT_DIR}/*.js)
list(SORT SCRIPTS)
set(delimiter "halvexjs")
set(entries "")
foreach(script IN LISTS SCRIPTS)
  get_filename_component(name ${script} NAME_WE)
  file(READ ${script} content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${script} contains the raw-string delimiter )${delimiter}\"")
  endif()
  string(APPEND entries "    {\"${name}\", R\"${delimiter}(${content})${delimiter}\"},\n")
endforeach()
set(source "// Generated from src/ipc/scripts/*.js by embed_scripts.cmake. Do not edit.
#include \"ipc/embedded_scripts.h\"

#include <utility>

namespace halvex::ipc {

std::string_view embeddedScript(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kScripts[] = {
${entries}    {\"\", \"\"},
  };
  for (const auto& [key, text] : kScripts) {
    if (key == name) return text;
  }
  return {};
}

}  // namespace halvex::ipc
")
# Rewrite only on change, so an unchanged script set does not rebuild the library.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
  if(previous STREQUAL source)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${source}")
