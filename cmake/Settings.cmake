# A C++ literal for the generated header.
if(HALVEX_TEST_INSTANCES)
  set(HALVEX_TEST_INSTANCES_LITERAL true)
else()
  set(HALVEX_TEST_INSTANCES_LITERAL false)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/build_settings.h.in
               ${PROJECT_BINARY_DIR}/generated/halvex/build_settings.h @ONLY)
add_library(halvex_settings INTERFACE)
target_include_directories(halvex_settings INTERFACE ${PROJECT_BINARY_DIR}/generated)
