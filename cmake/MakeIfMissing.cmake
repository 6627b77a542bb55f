# cmake -DOUTPUT=<file> -P MakeIfMissing.cmake -- <command> [<arg>...]
#
# Makes an installation file only when it is missing: runs the command with
# "<file>.new" appended as its last argument, then renames that to <file>.
# An existing <file> is never run over or replaced, and a failed command
# leaves no file behind. (Arguments holding ";" are not supported.)
if(NOT OUTPUT)
  message(FATAL_ERROR "MakeIfMissing: OUTPUT is not set")
endif()
if(EXISTS "${OUTPUT}")
  return()
endif()

set(command)
set(taking FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(taking)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(taking TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "MakeIfMissing: no command after --")
endif()

set(temporary "${OUTPUT}.new")
file(REMOVE "${temporary}")
execute_process(COMMAND ${command} "${temporary}" RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${temporary}")
  file(REMOVE "${temporary}")
  message(FATAL_ERROR "MakeIfMissing: making ${OUTPUT} failed (${status})")
endif()
# NO_REPLACE may link the new name rather than move: the temporary name goes in any case.
file(RENAME "${temporary}" "${OUTPUT}" NO_REPLACE RESULT renamed)
file(REMOVE "${temporary}")
if(NOT renamed EQUAL 0)
  message(STATUS "MakeIfMissing: ${OUTPUT} appeared meanwhile; left as it is")
endif()
