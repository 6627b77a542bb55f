# Registers a GoogleTest program with CTest as one test per test suite
# (`<program>/<Suite>`, running `--gtest_filter=<Suite>.*`), not one per case.
#
# Why: a program of the sanitizer build takes a second or more of CPU to
# start before its first case runs (the dynamic loader relocating the
# sanitizers' data of the shared library and the plug-ins, the sanitizer
# runtime's own start, the leak check at exit) while most cases take a few
# milliseconds. With a process per case that start was most of the test run.
# The cases of a suite share a fixture and are written to run one after the
# other in one process, as GoogleTest runs them by default; suites still run
# in parallel.
#
# Like gtest_discover_tests(... DISCOVERY_MODE PRE_TEST) the suites are listed
# when CTest starts, again whenever the program (or how a suite is run) is
# newer than the last list.
#
# A suite runs through RunSuite.sh, which keeps the program's report in
# <build>/test-results/<program>/<suite>.xml (scripts/list-skipped lists the
# skipped cases from there) and fails a suite whose program ended with status
# 0 before all its cases ran, which CTest alone would take for a pass.
#
# ostrana_add_gtest_suites(<target> [ENVIRONMENT <var=value>...] [DISCOVERY_TIMEOUT <s>])

set(_OSTRANA_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesList.cmake)
set(_OSTRANA_GTEST_RUN_SUITE ${CMAKE_CURRENT_LIST_DIR}/RunSuite.sh)

function(ostrana_add_gtest_suites target)
  cmake_parse_arguments(ARG "" "DISCOVERY_TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 120)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(include_file "${base}_suites_include.cmake")
  set(tests_file "${base}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(program [==[$<TARGET_FILE:${target}>]==])
set(tests_file [==[${tests_file}]==])
if(EXISTS \"\${program}\")
  if(NOT EXISTS \"\${tests_file}\" OR \"\${program}\" IS_NEWER_THAN \"\${tests_file}\"
     OR [==[${_OSTRANA_GTEST_SUITES_SCRIPT}]==] IS_NEWER_THAN \"\${tests_file}\"
     OR [==[${_OSTRANA_GTEST_RUN_SUITE}]==] IS_NEWER_THAN \"\${tests_file}\")
    set(OSTRANA_PROGRAM \"\${program}\")
    set(OSTRANA_PREFIX [==[${target}]==])
    set(OSTRANA_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(OSTRANA_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
    set(OSTRANA_TIMEOUT [==[${ARG_DISCOVERY_TIMEOUT}]==])
    set(OSTRANA_TESTS_FILE \"\${tests_file}\")
    set(OSTRANA_RUN_SUITE [==[${_OSTRANA_GTEST_RUN_SUITE}]==])
    set(OSTRANA_RESULTS_DIR [==[${CMAKE_BINARY_DIR}/test-results/${target}]==])
    include([==[${_OSTRANA_GTEST_SUITES_SCRIPT}]==])
  endif()
  include(\"\${tests_file}\")
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
