# Helpers shared by every folder's CMakeLists.txt. Each folder globs its own
# sources, so adding a file needs no edit here.

# With Ninja, CMake 3.25 reruns a target's moc step only when a file it
# already knew changed, so a new Q_OBJECT header found by the glob would not
# be moc'ed until the build folder is wiped. When the file list differs from
# the last configure, dropping the step's stamp makes it run again.
function(vantle_refresh_autogen name sources)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt")
  string(REPLACE ";" "\n" listed "${sources}")
  set(previous "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" previous)
  endif()
  if(NOT previous STREQUAL listed)
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp")
    file(WRITE "${list_file}" "${listed}")
  endif()
endfunction()

# vantle_add_library(<name> [DEPS <targets>...])
# One static library from the .cpp and .h files of the calling folder.
function(vantle_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  add_library(${name} STATIC ${sources})
  vantle_refresh_autogen(${name} "${sources}")
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vantle_add_test(<name> LABEL <label> [DEPS <targets>...] [GUI])
# One GoogleTest executable from the *.cpp files of the calling folder whose
# names match *Test.cpp (or the given SOURCES); each test case becomes its own
# ctest entry, so every case runs in a fresh process with its own HOME.
function(vantle_add_test name)
  cmake_parse_arguments(ARG "GUI" "LABEL" "DEPS;SOURCES;ENVIRONMENT" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  endif()
  add_executable(${name} ${sources})
  vantle_refresh_autogen(${name} "${sources}")
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE vantle_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE vantle_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
          "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "VANTLE_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          ${ARG_ENVIRONMENT})
  if(ARG_LABEL STREQUAL "gui")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120)
  # gtest_discover_tests flattens a list given in PROPERTIES, so only the
  # first variable would survive; the environment is set on the discovered
  # tests by a file that ctest includes after them.
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${env_file}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()

# vantle_add_benchmark(<name> [DEPS <targets>...] SOURCES <files>...)
function(vantle_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
  set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 300)
endfunction()
