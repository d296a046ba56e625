# orin_add_test(NAME SOURCES... [LIBS ...] [LABELS ...] [TIMEOUT seconds])
# A GoogleTest executable registered with CTest as one test. Every test gets
# its own ORIN_HOME at run time from the fixture code (tests/support), so
# tests may run in parallel.
function(orin_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} orin_test_support GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "ORIN_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ORIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# A shared library loaded at run time by its Windows-style name: no "lib"
# prefix, ".so" suffix, e.g. LinkCore.so.
function(orin_runtime_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
endfunction()
