# moc reads every header it can reach through the include folders it is
# given, and CMake gives it the compiler's own (the C++ library, /usr/include)
# as well. Those headers tripled moc's time without changing a line of what
# it writes, so every target's moc runs through a small script that leaves
# them out. Included after every target is made.

get_target_property(vantle_moc Qt6::moc IMPORTED_LOCATION)
set(vantle_moc_filter "${CMAKE_BINARY_DIR}/moc-filter")
list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES "' '" vantle_moc_skip)
file(CONFIGURE OUTPUT "${vantle_moc_filter}" @ONLY CONTENT [=[#!/usr/bin/env bash
skip=('@vantle_moc_skip@')
args=()
for arg in "$@"; do
  keep=1
  for dir in "${skip[@]}"; do
    if [ "$arg" = "-I$dir" ]; then keep=0; break; fi
  done
  [ $keep = 1 ] && args+=("$arg")
done
exec '@vantle_moc@' "${args[@]}"
]=])
file(CHMOD "${vantle_moc_filter}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(vantle_filter_moc dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${vantle_moc_filter}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vantle_filter_moc("${subdir}")
  endforeach()
endfunction()
vantle_filter_moc("${PROJECT_SOURCE_DIR}")
