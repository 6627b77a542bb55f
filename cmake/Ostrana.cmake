# Helpers shared by the deliverables and the tests.

# ostrana_add_plugin(<target> FOLDER <device|test|online> SOURCES ...)
# A plug-in is a module library named like its file in the program folder
# ("Vek.so" in device/), linked against Quenda and found through $ORIGIN/..
function(ostrana_add_plugin target)
  cmake_parse_arguments(ARG "" "FOLDER;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE Quenda ${ARG_LIBS})
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${ARG_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${OSTRANA_PROGRAM_DIR}/${ARG_FOLDER}
    BUILD_RPATH "$ORIGIN/..;$ORIGIN")
endfunction()

# ostrana_add_test(<target> SOURCES ... LIBS ...)
# One GoogleTest program registered with CTest; widgets run on the offscreen platform.
function(ostrana_add_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${OSTRANA_PROGRAM_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;${ARG_ENV}")
endfunction()
