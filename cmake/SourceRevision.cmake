# YX_SOURCE_REVISION and YX_SOURCE_DATE: the revision and date of the sources
# being built, taken when the build is configured, for --version, the about
# screen, the manual page and the package's release entry. A source tree
# without git history (an unpacked release) may pass -DYX_REVISION=...; its
# date is then the configure date (or SOURCE_DATE_EPOCH).
set(YX_REVISION "" CACHE STRING "Source revision shown by --version (empty: git describe)")
set(YX_SOURCE_REVISION "${YX_REVISION}")
set(YX_SOURCE_DATE "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE _res
    OUTPUT_VARIABLE _gitdir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_res EQUAL 0)
    if(NOT YX_SOURCE_REVISION)
      execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --abbrev=10
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE YX_SOURCE_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE YX_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # Configure again after a commit, a checkout or a merge, so that the
    # revision stays that of the sources being built.
    if(EXISTS "${_gitdir}/logs/HEAD")
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_gitdir}/logs/HEAD")
    endif()
  endif()
endif()
if(NOT YX_SOURCE_REVISION)
  set(YX_SOURCE_REVISION unknown)
endif()
if(NOT YX_SOURCE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  string(TIMESTAMP YX_SOURCE_DATE "%Y-%m-%d" UTC)
endif()
