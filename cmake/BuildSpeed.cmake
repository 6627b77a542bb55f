# What makes a clean sanitizer build take its time, and what this file does
# about it. Include it before the first target; call
# ostrana_precompile_headers() after the last.
#
# Linking: ld.bfd needs several times lld's time for the large debug objects
# of the sanitizer build (the shared library, the plug-ins, a dozen test
# programs), and the test programs are linked last, when little else is left
# to run beside them.
#
# Compiling: most of a source's compile is parsing headers, mostly Qt Core's
# and the standard library's that every source reaches through the shared
# library's headers, and GoogleTest's in the tests. Each target that reaches
# Qt compiles its sources against a precompiled header (cmake/precompiled):
# Qt.h, or Tests.h for a test program. The header is compiled once per kind
# of target and reused by all of that kind (a library and a program need
# separate ones: position-independent code differs). It holds no widget
# header, so the widget-free libraries still fail on one, and no project
# header, so a change of ours rebuilds no precompiled header. GCC only: it
# checks a precompiled header against the compile's options and falls back
# to the plain header (warning "-Winvalid-pch") where they differ; clang
# stops there instead.

set(OSTRANA_LINKER "lld" CACHE STRING
    "Linker passed as -fuse-ld=<linker> (lld, mold, gold, bfd); empty: the compiler's default")
option(OSTRANA_PRECOMPILED_HEADERS "Compile each target's sources against a precompiled header of Qt Core, the standard library and GoogleTest (GCC)" ON)

include(CheckLinkerFlag)
if(OSTRANA_LINKER)
  check_linker_flag(CXX -fuse-ld=${OSTRANA_LINKER} OSTRANA_HAS_LINKER_${OSTRANA_LINKER})
  if(OSTRANA_HAS_LINKER_${OSTRANA_LINKER})
    add_link_options(-fuse-ld=${OSTRANA_LINKER})
  else()
    message(WARNING "Linker ${OSTRANA_LINKER} not usable (scripts/setup installs lld); linking with the compiler's default")
  endif()
endif()

if(OSTRANA_PRECOMPILED_HEADERS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "Precompiled headers: off (only set up for GCC)")
  set(OSTRANA_PRECOMPILED_HEADERS OFF)
endif()

# ccache caches a compile that uses a precompiled header only when told to
# take the header's macros and time stamps as they are.
if(OSTRANA_PRECOMPILED_HEADERS)
  foreach(lang C CXX)
    if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$" AND NOT CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "CCACHE_SLOPPINESS")
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
          CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
          ${CMAKE_${lang}_COMPILER_LAUNCHER})
    endif()
  endforeach()
endif()

set(OSTRANA_PRECOMPILED_DIR ${CMAKE_CURRENT_LIST_DIR}/precompiled)

# The targets of <dir> and of the folders below it.
function(_ostrana_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _ostrana_targets_below(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every target that <target> links, directly or through another's interface.
function(_ostrana_link_closure target out)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:x> and the like: the target inside.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(NOT TARGET "${link}")
        continue()
      endif()
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      list(APPEND pending ${link})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The target that compiles precompiled header <kind> (Qt, Tests) for
# libraries (pic) or programs (pie), made at its first use.
function(_ostrana_pch_owner kind variant out)
  set(owner ostrana_pch_${kind}_${variant})
  if(NOT TARGET ${owner})
    if(variant STREQUAL "pie")
      add_executable(${owner} ${OSTRANA_PRECOMPILED_DIR}/Owner.cpp)
      set_target_properties(${owner} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/precompiled)
    else()
      add_library(${owner} OBJECT ${OSTRANA_PRECOMPILED_DIR}/Owner.cpp)
    endif()
    # Qt Core's and GoogleTest's usage requirements, which every target that
    # reuses the header has too; a macro of the header's compile that the
    # reusing compile lacks would make GCC pass the header over.
    target_link_libraries(${owner} PRIVATE Qt6::Core)
    if(kind STREQUAL "Tests")
      target_link_libraries(${owner} PRIVATE GTest::gtest)
    endif()
    set_target_properties(${owner} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_precompile_headers(${owner} PRIVATE ${OSTRANA_PRECOMPILED_DIR}/${kind}.h)
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

# ostrana_precompile_headers()
# Gives every C++ target of the project that reaches Qt its precompiled
# header: Tests.h where it links GoogleTest, Qt.h otherwise. A target opts out
# with the property OSTRANA_NO_PRECOMPILED_HEADER.
function(ostrana_precompile_headers)
  if(NOT OSTRANA_PRECOMPILED_HEADERS)
    return()
  endif()
  _ostrana_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(opted_out ${target} OSTRANA_NO_PRECOMPILED_HEADER)
    if(opted_out OR target MATCHES "^ostrana_pch_")
      continue()
    endif()
    _ostrana_link_closure(${target} closure)
    if(NOT "Qt6::Core" IN_LIST closure)
      continue()
    endif()
    if("GTest::gtest" IN_LIST closure)
      set(kind Tests)
    else()
      set(kind Qt)
    endif()
    if(type STREQUAL "EXECUTABLE")
      set(variant pie)
    else()
      set(variant pic)
    endif()
    _ostrana_pch_owner(${kind} ${variant} owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endforeach()
endfunction()
