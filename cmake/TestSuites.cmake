# Included by ctest (through each test program's include file) before it
# runs: adds one test per GoogleTest suite of the program, which runs that
# suite's cases in one process, or with VANTLE_SUITE_EACH_CASE one test per
# case. The list is made again only when the program, its settings or this
# file are newer than it.
#
# Expects VANTLE_SUITE_SETTINGS (the file that includes this one),
# VANTLE_SUITE_PROGRAM, VANTLE_SUITE_TARGET, VANTLE_SUITE_LIST,
# VANTLE_SUITE_LABEL, VANTLE_SUITE_DIR, VANTLE_SUITE_ENVIRONMENT,
# VANTLE_SUITE_CASE_TIMEOUT, VANTLE_SUITE_EACH_CASE and
# VANTLE_SUITE_PROPERTIES (more properties of every entry, as they are
# written after PROPERTIES).

if(NOT EXISTS "${VANTLE_SUITE_PROGRAM}")
  add_test("${VANTLE_SUITE_TARGET}_NOT_BUILT" "${VANTLE_SUITE_TARGET}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${VANTLE_SUITE_LIST}" OR "${VANTLE_SUITE_PROGRAM}" IS_NEWER_THAN "${VANTLE_SUITE_LIST}"
   OR "${VANTLE_SUITE_SETTINGS}" IS_NEWER_THAN "${VANTLE_SUITE_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VANTLE_SUITE_LIST}")
  execute_process(
    COMMAND "${VANTLE_SUITE_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${VANTLE_SUITE_DIR}"
    TIMEOUT 30
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result)
  if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "${VANTLE_SUITE_PROGRAM} --gtest_list_tests failed (${listing_result}):\n${listing}\n${listing_errors}")
  endif()

  # A suite line ends in "." (a typed suite's is followed by a comment), a
  # case line starts with two spaces. Disabled suites and cases are left out.
  string(REPLACE "\n" ";" lines "${listing}")
  set(entries "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ #]+)" AND suite)
      set(case "${CMAKE_MATCH_1}")
      if(suite MATCHES "(^|/)DISABLED_" OR case MATCHES "^DISABLED_")
        continue()
      endif()
      # An entry is named by its filter's pattern without the ".*".
      set(entry "${suite}")
      if(VANTLE_SUITE_EACH_CASE)
        set(entry "${suite}.${case}")
      endif()
      if(NOT DEFINED "cases_${entry}")
        list(APPEND entries "${entry}")
        set("cases_${entry}" 0)
      endif()
      math(EXPR "cases_${entry}" "${cases_${entry}} + 1")
    endif()
  endforeach()

  set(text "")
  foreach(entry IN LISTS entries)
    set(filter "${entry}.*")
    if(VANTLE_SUITE_EACH_CASE)
      set(filter "${entry}")
    endif()
    # Each case keeps the time it had when it ran alone, up to ten minutes a
    # suite (the longest takes under two on two cores), so that a hung case
    # does not hold the run for long.
    math(EXPR timeout "${VANTLE_SUITE_CASE_TIMEOUT} * ${cases_${entry}}")
    if(timeout GREATER 600)
      set(timeout 600)
    endif()
    string(APPEND text
      "add_test([==[${entry}]==] [==[${VANTLE_SUITE_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${entry}]==] PROPERTIES LABELS ${VANTLE_SUITE_LABEL} TIMEOUT ${timeout}"
      " ${VANTLE_SUITE_PROPERTIES} WORKING_DIRECTORY [==[${VANTLE_SUITE_DIR}]==]"
      " ENVIRONMENT [==[${VANTLE_SUITE_ENVIRONMENT}]==])\n")
  endforeach()
  file(WRITE "${VANTLE_SUITE_LIST}" "${text}")
endif()

include("${VANTLE_SUITE_LIST}")
