# The compile cache serves every clone of the repository: paths below the
# source root are hashed as relative paths, the working folder is not hashed,
# and debug information and __FILE__ name files relative to the source root.
# The settings live in a small launcher script, so they hold for make, CI and
# every preset without touching the user's own ccache configuration.
find_program(CCACHE_PROGRAM ccache)
if(NOT CCACHE_PROGRAM)
  return()
endif()

set(launcher "${CMAKE_BINARY_DIR}/ccache-launcher")
file(CONFIGURE OUTPUT "${launcher}" @ONLY CONTENT [=[#!/bin/sh
export CCACHE_BASEDIR='@PROJECT_SOURCE_DIR@'
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
exec '@CCACHE_PROGRAM@' "$@"
]=])
file(CHMOD "${launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_C_COMPILER_LAUNCHER "${launcher}")
set(CMAKE_CXX_COMPILER_LAUNCHER "${launcher}")

# Relative file names in debug information and __FILE__, so that an object
# does not depend on where the clone is.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
