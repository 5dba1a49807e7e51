# Writes the header that names this build: the commit it was built from
# (with "+" when the work tree had changes), else the date. Run at every
# build, it rewrites the header only when the text changes.
# Inputs: SOURCE_DIR, OUTPUT.
cmake_minimum_required(VERSION 3.25)
set(stamp "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=10 HEAD
    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE commit RESULT_VARIABLE failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND commit)
    set(stamp "${commit}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" status --porcelain --untracked-files=no
      WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      string(APPEND stamp "+")
    endif()
  endif()
endif()
if(NOT stamp)
  string(TIMESTAMP stamp "%Y%m%d")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#pragma once\n#define VANTLE_BUILD_NUMBER \"@stamp@\"\n" @ONLY)
