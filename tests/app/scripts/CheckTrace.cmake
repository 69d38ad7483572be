# Runs PROGRAM --headless --trace --script SCRIPT --seconds SECONDS and checks
# the trace against EXPECTED: each line there that is not blank or a comment
# is a regular expression, and lines matching them must appear in the trace
# in that order. A line "!java" says no trace line may be of the kind that
# follows the "!" unless an expected line matched it.
foreach(var PROGRAM SCRIPT EXPECTED SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckTrace: ${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${PROGRAM} --headless --trace --script ${SCRIPT} --seconds ${SECONDS}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the program exited with ${rc}\n${err}")
endif()

string(REPLACE ";" "\\;" out "${out}")
string(REPLACE "\n" ";" trace "${out}")
file(STRINGS ${EXPECTED} expected)

set(forbidden)
set(patterns)
foreach(line IN LISTS expected)
  if(line MATCHES "^[ \t]*(#.*)?$")
    continue()
  elseif(line MATCHES "^!(.+)$")
    list(APPEND forbidden "${CMAKE_MATCH_1}")
  else()
    list(APPEND patterns "${line}")
  endif()
endforeach()

set(matched)
set(index 0)
list(LENGTH patterns count)
foreach(line IN LISTS trace)
  if(index LESS count)
    list(GET patterns ${index} pattern)
    if(line MATCHES "${pattern}")
      math(EXPR index "${index} + 1")
      continue()
    endif()
  endif()
  foreach(kind IN LISTS forbidden)
    if(line MATCHES "^[0-9.]+ ${kind} ")
      message(FATAL_ERROR "unexpected trace line: ${line}")
    endif()
  endforeach()
endforeach()

if(index LESS count)
  list(GET patterns ${index} pattern)
  message(FATAL_ERROR "no trace line matched \"${pattern}\" (after ${index} matched)\n--- trace ---\n${out}")
endif()
message(STATUS "all ${count} expected lines matched in order")
