# Helpers for the build's code generators: the -P scripts that embed the page scripts, and the list of the
# shipped services. Usable both at configure time and from `cmake -P`.

# Sets `out` to the text of `file` as a C++ raw string literal; fails the build if the text holds the
# literal's delimiter.
function(halvex_raw_string_literal out file)
  set(delimiter "halvexjs")
  file(READ ${file} content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw-string delimiter )${delimiter}\"")
  endif()
  set(${out} "R\"${delimiter}(${content})${delimiter}\"" PARENT_SCOPE)
endfunction()

# Writes `content` to `file` only when it differs from what is there, so that an unchanged generator run
# rebuilds nothing.
function(halvex_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} previous)
    if(previous STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()
