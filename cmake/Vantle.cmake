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

# Batched compiles: a target's .cpp files are compiled through generated
# files that include a few of them each, so the Qt and test headers are parsed
# and their templates generated once per batch instead of once per file. The
# generated files name the sources relative to the source root, so that their
# text, and with it the compile cache, is the same in every clone. The sources
# stay in the target (not compiled on their own) for editors and moc.
option(VANTLE_BATCHED_BUILD "Compile each target's sources in batches" ON)

# vantle_batch_sources(<name> <out-var> <batch-size> <sources>...)
# Sets <out-var> to the sources to add to target <name>; a batch size of 0
# puts every .cpp file in one batch.
function(vantle_batch_sources name out_var batch_size)
  set(cpp "")
  foreach(source IN LISTS ARGN)
    if(source MATCHES "\\.cpp$")
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND cpp "${source}")
    endif()
  endforeach()
  list(LENGTH cpp count)
  if(NOT VANTLE_BATCHED_BUILD OR count LESS 2)
    set(${out_var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  if(batch_size EQUAL 0)
    set(batch_size ${count})
  endif()
  set_source_files_properties(${cpp} PROPERTIES HEADER_FILE_ONLY ON)
  set(result ${ARGN})
  set(start 0)
  while(start LESS count)
    list(SUBLIST cpp ${start} ${batch_size} batch_sources)
    set(text "")
    foreach(source IN LISTS batch_sources)
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
      string(APPEND text "#include \"${relative}\"\n")
    endforeach()
    math(EXPR index "${start} / ${batch_size}")
    set(batch "${CMAKE_CURRENT_BINARY_DIR}/${name}_batch_${index}.cpp")
    file(CONFIGURE OUTPUT "${batch}" CONTENT "${text}" @ONLY)
    list(APPEND result "${batch}")
    math(EXPR start "${start} + ${batch_size}")
  endwhile()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The batch files include sources by their path below the source root. GCC
# takes an included .cpp for a header, and would warn about every test
# fixture in an anonymous namespace as if a header defined it.
function(vantle_batch_includes name)
  if(VANTLE_BATCHED_BUILD)
    target_include_directories(${name} AFTER PRIVATE "${PROJECT_SOURCE_DIR}")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# vantle_add_library(<name> [DEPS <targets>...])
# One static library from the .cpp and .h files of the calling folder.
function(vantle_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  vantle_batch_sources(${name} compiled 8 ${sources})
  add_library(${name} STATIC ${compiled})
  vantle_batch_includes(${name})
  vantle_refresh_autogen(${name} "${sources}")
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The race detector's options for every test program. Qt is not built with
# the detector, so its own loads and stores are never seen; with
# ignore_noninstrumented_modules the allocator and memory calls Qt makes on
# its own memory (freeing an event, copying a string's bytes) are not
# checked either, as its loads and stores are not. The locking calls Qt
# makes (pthread mutexes, condition variables, thread creation) are still
# seen and still order our code, and every access of our code (and of Qt's
# templates compiled into it) is checked.
set(VANTLE_TSAN_OPTIONS
  "suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:second_deadlock_stack=1:ignore_noninstrumented_modules=1")

# vantle_add_test(<name> LABEL <label> [DEPS <targets>...] [GUI] [EACH_CASE]
#                 [CASE_TIMEOUT <seconds>] [PROPERTIES <ctest properties>...])
# One GoogleTest executable from the *.cpp files of the calling folder whose
# names match *Test.cpp (or the given SOURCES). Each suite of it becomes one
# ctest entry, run in a process of its own; the test main gives each case of
# the suite a fresh HOME. (A process per case spent about 0.4 s of start-up
# and leak check on each, half the tests' time on two cores.)
# EACH_CASE gives every case a process of its own instead, for a program
# whose libraries keep what the first case set up. A suite may take
# CASE_TIMEOUT (120) seconds per case, ten minutes at most; PROPERTIES (a
# resource lock) are set on every entry.
function(vantle_add_test name)
  cmake_parse_arguments(ARG "GUI;EACH_CASE" "LABEL;CASE_TIMEOUT" "DEPS;SOURCES;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT ARG_CASE_TIMEOUT)
    set(ARG_CASE_TIMEOUT 120)
  endif()
  list(JOIN ARG_PROPERTIES " " properties)
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  endif()
  vantle_batch_sources(${name} compiled 0 ${sources})
  add_executable(${name} ${compiled})
  if(VANTLE_THREAD_SANITIZE)
    # Tells the race detector about the hand-offs Qt makes through its futexes.
    target_link_libraries(${name} PRIVATE vantle_race_handoffs)
  endif()
  vantle_batch_includes(${name})
  vantle_refresh_autogen(${name} "${sources}")
  # A test's own code is glue around the code it checks: unoptimised it
  # compiles in about half the time, and the libraries keep the build's level.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(VANTLE_SANITIZE)
    # Unoptimised, the null and alignment checks on every member access make
    # up a quarter of a test's compile time; a null access still stops the
    # run through AddressSanitizer. The libraries keep every check.
    target_compile_options(${name} PRIVATE -fno-sanitize=null,alignment)
    # A position-dependent program needs no relocating of its million
    # pointers at each start.
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE vantle_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE vantle_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
          "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "TSAN_OPTIONS=${VANTLE_TSAN_OPTIONS}"
          "VANTLE_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          ${ARG_ENVIRONMENT})
  if(ARG_LABEL STREQUAL "gui" AND NOT ARG_ENVIRONMENT MATCHES "QT_QPA_PLATFORM=")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(VANTLE_SUITE_SETTINGS [==[${include_file}]==])
set(VANTLE_SUITE_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(VANTLE_SUITE_TARGET ${name})
set(VANTLE_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(VANTLE_SUITE_LABEL ${ARG_LABEL})
set(VANTLE_SUITE_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VANTLE_SUITE_ENVIRONMENT [==[${env}]==])
set(VANTLE_SUITE_CASE_TIMEOUT ${ARG_CASE_TIMEOUT})
set(VANTLE_SUITE_EACH_CASE ${ARG_EACH_CASE})
set(VANTLE_SUITE_PROPERTIES [==[${properties}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# vantle_define_program_path(<target> <macro> <program target>)
# Defines <macro> in <target> as the path of <program target>'s file from the
# folder of <target>'s own file: unlike an absolute path it is the same in
# every clone, so the compile cache serves them all. Tests read it through
# test::builtProgram(<macro>).
function(vantle_define_program_path target macro program)
  target_compile_definitions(${target} PRIVATE
    ${macro}="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${program}>,$<TARGET_FILE_DIR:${target}>>")
endfunction()

# vantle_add_benchmark(<name> [DEPS <targets>...] SOURCES <files>...)
function(vantle_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  # Exported names, so that the stall sampler can name the functions it finds.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
  set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 300)
endfunction()
