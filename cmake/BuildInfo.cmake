# Writes OUTPUT, a header naming the commit the build comes from and the day it was built, run by
# the build itself (cmake -DSOURCE_DIR=... -DOUTPUT=... -P BuildInfo.cmake). The header is replaced
# only when its text changes, so that a build on the same commit and day compiles nothing again
# and a new commit or day recompiles the one file that includes it.
find_package(Git QUIET)
set(commit "unknown")
set(changes "")
if(GIT_EXECUTABLE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE head RESULT_VARIABLE head_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(head_rc EQUAL 0 AND head)
    set(commit "${head}")
    # Tracked files that differ from the commit: the build is not the commit alone.
    execute_process(COMMAND "${GIT_EXECUTABLE}" status --porcelain --untracked-files=no
      WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE status ERROR_QUIET)
    if(status)
      set(changes " with changes")
    endif()
  endif()
endif()
string(TIMESTAMP day "%Y-%m-%d" UTC)
set(text "// Written by cmake/BuildInfo.cmake at build time.\n#pragma once\n#define QORX_BUILD_INFO \"commit ${commit}${changes}, built ${day}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
