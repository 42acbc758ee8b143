if(HALVEX_TESTS)
  enable_testing()
  include(GoogleTest)
endif()

# halvex_unit_test(name SOURCES a.cpp ... LIBS lib ...)
# A GoogleTest executable whose cases are registered one by one with CTest under the label "unit".
# Tests find the shared test vectors through HALVEX_TESTDATA_DIR and the repository through HALVEX_SOURCE_DIR.
function(halvex_unit_test name)
  if(NOT HALVEX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  halvex_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    HALVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    HALVEX_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
  gtest_discover_tests(${name} PROPERTIES LABELS unit TIMEOUT 120 DISCOVERY_TIMEOUT 60)
  # Builds every unit test and nothing else (the sanitizer presets build only this).
  if(NOT TARGET halvex_unit_tests)
    add_custom_target(halvex_unit_tests)
  endif()
  add_dependencies(halvex_unit_tests ${name})
endfunction()
