# Helpers shared by the deliverables and the tests.

# ostrana_add_module(<target> [FOLDER <folder>] [BASE_DIR <dir>] [OUTPUT_NAME <name>] [QUENDA]
#                    SOURCES ... [LIBS ...])
# A module library "<name>.so" (no "lib" prefix; <name> defaults to the
# target) loaded at run time by the system: a plug-in, a transport library,
# an online module or a test fixture of one. It lands in <dir>/<folder>;
# <dir> defaults to the program folder, <folder> to its root. With QUENDA it
# links the shared library, which it finds in the program folder (relative to
# itself inside the program folder, by the full path elsewhere, so a test
# fixture copied into a scratch folder still finds it).
function(ostrana_add_module target)
  cmake_parse_arguments(ARG "QUENDA" "FOLDER;BASE_DIR;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  if(NOT ARG_BASE_DIR)
    set(ARG_BASE_DIR ${OSTRANA_PROGRAM_DIR})
  endif()
  set(dir ${ARG_BASE_DIR})
  if(ARG_FOLDER)
    set(dir ${ARG_BASE_DIR}/${ARG_FOLDER})
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  if(ARG_QUENDA)
    target_link_libraries(${target} PRIVATE Quenda)
    if(ARG_BASE_DIR STREQUAL OSTRANA_PROGRAM_DIR)
      file(RELATIVE_PATH to_program ${dir} ${OSTRANA_PROGRAM_DIR})
      set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN/${to_program};$ORIGIN")
    else()
      set_target_properties(${target} PROPERTIES BUILD_RPATH "${OSTRANA_PROGRAM_DIR}")
    endif()
  else()
    # The C entry points' declarations (package/abi), without the shared library or Qt.
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${ARG_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()

# ostrana_add_plugin(<target> FOLDER <device|test|online> SOURCES ... [LIBS ...])
# A plug-in: a module named like its file in its folder of the program folder
# ("Vek.so" in device/), linked against Quenda.
function(ostrana_add_plugin target)
  cmake_parse_arguments(ARG "" "FOLDER;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  set(name_arg)
  if(ARG_OUTPUT_NAME)
    set(name_arg OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  ostrana_add_module(${target} QUENDA FOLDER ${ARG_FOLDER} ${name_arg} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
endfunction()

# ostrana_add_test(<target> SOURCES ... [SEPARATE ...] LIBS ... [ENV ...])
# One GoogleTest program registered with CTest; widgets run on the offscreen
# platform. With OSTRANA_UNITY_TESTS its sources are compiled eight to a
# compile; a source in SEPARATE is compiled on its own (its file-local
# helpers share names with another test file's).
function(ostrana_add_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;SEPARATE;LIBS;ENV" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${ARG_SEPARATE})
  if(ARG_SEPARATE)
    set_source_files_properties(${ARG_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} TestMain GTest::gtest GTest::gmock)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${OSTRANA_PROGRAM_DIR}"
    UNITY_BUILD ${OSTRANA_UNITY_TESTS}
    UNITY_BUILD_BATCH_SIZE 8)
  # In a batch each test file is #included, and GCC takes an included file
  # for a header: a class there that derives from or holds a type of an
  # anonymous namespace (TEST_F's class derives from its fixture, which most
  # test files keep in one) draws -Wsubobject-linkage, since in a header
  # included by several sources such a class would differ from one source to
  # the next. A test file is included by one batch of one program only, as
  # when it is compiled on its own (where GCC does not warn): harmless here.
  # Silenced around the batched files alone: a header they include is still
  # checked where a source includes it outside a batch, and every source is
  # with OSTRANA_UNITY_TESTS=OFF.
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD_CODE_BEFORE_INCLUDE
      "#if defined(__GNUC__) && !defined(__clang__)\n#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n#endif"
    UNITY_BUILD_CODE_AFTER_INCLUDE
      "#if defined(__GNUC__) && !defined(__clang__)\n#pragma GCC diagnostic pop\n#endif")
  # One CTest test per suite (GTestSuites.cmake). Listing the tests of a
  # sanitizer build takes longer than a few seconds on a busy machine; a
  # listing cut off fails the whole run.
  ostrana_add_gtest_suites(${target}
    DISCOVERY_TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;${ARG_ENV}")
endfunction()

# ostrana_widget_free(<target>...)
# Libraries that must build without Qt Widgets: the cores the tests reach
# without a display, whose windows come from their plug-in's ui/ part. Their
# own sources see a stand-in of Qt Widgets' common header ahead of Qt's,
# which stops the compile as soon as anything they include reaches a widget
# header. (Quenda hands Qt Widgets' include path to whatever links it, so
# leaving Qt6::Widgets out of a target's own links does not keep it out.)
function(ostrana_widget_free)
  foreach(target IN LISTS ARGN)
    target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/widget-free)
  endforeach()
endfunction()
