# Installation files of the program folder: the system database, the template
# databases, App.xml, the default definitions and the report templates. The
# program changes them (users, settings, zero codes, calibration tables), so
# the build makes each one only when it is missing and never overwrites it; a
# database is brought up to date in place by its schema steps instead.

set(OSTRANA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# ostrana_installation_file(<target> FILE <path> COMMAND <command> [<arg>...] [DEPENDS <file>...])
# Runs COMMAND with a temporary path appended as its last argument when FILE
# is missing, and renames the result to FILE. Checked on every build.
function(ostrana_installation_file target)
  cmake_parse_arguments(ARG "" "FILE" "COMMAND;DEPENDS" ${ARGN})
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${ARG_FILE} -P ${OSTRANA_CMAKE_DIR}/MakeIfMissing.cmake -- ${ARG_COMMAND}
    DEPENDS ${ARG_DEPENDS}
    VERBATIM)
endfunction()

# ostrana_installation_database(<target> FILE <path> SCHEMA <folder> [ADMIN])
# Runs tools/mkdb on every build: it makes FILE from the numbered steps in
# SCHEMA when it is missing and otherwise adds the steps the file lacks,
# dropping nothing. ADMIN: a new file gets the administrator account of the
# settings OSTRANA_ADMIN_ACCOUNT and OSTRANA_ADMIN_PASSWORD (the environment
# variable OSTRANA_ADMIN_PASSWORD at build time takes precedence; with no
# password the account gets none and the first login sets it).
function(ostrana_installation_database target)
  cmake_parse_arguments(ARG "ADMIN" "FILE;SCHEMA" "" ${ARGN})
  set(admin)
  if(ARG_ADMIN)
    set(admin "OSTRANA_ADMIN_ACCOUNT=${OSTRANA_ADMIN_ACCOUNT}"
              "OSTRANA_ADMIN_PASSWORD_DEFAULT=${OSTRANA_ADMIN_PASSWORD}"
              $<TARGET_FILE:mkdb> --admin)
  else()
    set(admin $<TARGET_FILE:mkdb>)
  endif()
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${admin} ${ARG_SCHEMA} ${ARG_FILE}
    VERBATIM)
  add_dependencies(${target} mkdb)
endfunction()

# ostrana_packed_definitions(<target> FOLDER <folder>)
# The default definitions data/<folder>/*.xml (plain XML), each packed by
# tools/packxml into <folder> of the program folder when that file is
# missing ("device/xml", "test/xml"). <target> builds them all.
function(ostrana_packed_definitions target)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  add_custom_target(${target} ALL)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/${ARG_FOLDER}/*.xml)
  string(MAKE_C_IDENTIFIER ${ARG_FOLDER} prefix)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    get_filename_component(stem ${source} NAME_WE)
    ostrana_installation_file(${prefix}_${stem}
      FILE ${OSTRANA_PROGRAM_DIR}/${ARG_FOLDER}/${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:packxml> ${source}
      DEPENDS ${source})
    add_dependencies(${prefix}_${stem} packxml)
    add_dependencies(${target} ${prefix}_${stem})
  endforeach()
endfunction()
