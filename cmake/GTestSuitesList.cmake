# Run by CTest (from a program's include file of GTestSuites.cmake): lists
# the program's suites and writes one test per suite into OSTRANA_TESTS_FILE.
# Inputs: OSTRANA_PROGRAM, OSTRANA_PREFIX, OSTRANA_WORKING_DIRECTORY,
# OSTRANA_ENVIRONMENT (a list of var=value), OSTRANA_TIMEOUT, OSTRANA_RUN_SUITE
# (RunSuite.sh, which runs a suite) and OSTRANA_RESULTS_DIR (where it keeps
# the suites' reports).

# The listing starts the program, which makes its QApplication: offscreen.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND "${OSTRANA_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${OSTRANA_WORKING_DIRECTORY}"
  TIMEOUT ${OSTRANA_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${OSTRANA_PROGRAM} failed (${result}):\n${listing}\n${errors}")
endif()

# A suite's line starts in the first column and ends with "." (a typed or
# parameterised suite adds "  # TypeParam = ..."); its cases are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${OSTRANA_PREFIX}/${suite}")
    # A parameterised suite's name holds "/" ("Cases/Suite").
    string(REPLACE "/" "-" report "${suite}")
    string(APPEND content
      "add_test([==[${name}]==] [==[${OSTRANA_RUN_SUITE}]==] [==[${OSTRANA_RESULTS_DIR}/${report}.xml]==]"
      " [==[${OSTRANA_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${OSTRANA_WORKING_DIRECTORY}]==]")
    if(OSTRANA_ENVIRONMENT)
      string(APPEND content " ENVIRONMENT")
      foreach(variable IN LISTS OSTRANA_ENVIRONMENT)
        if(NOT variable STREQUAL "")
          string(APPEND content " [==[${variable}]==]")
        endif()
      endforeach()
    endif()
    string(APPEND content ")\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${OSTRANA_PROGRAM} lists no test suite:\n${listing}")
endif()
file(WRITE "${OSTRANA_TESTS_FILE}" "${content}")
