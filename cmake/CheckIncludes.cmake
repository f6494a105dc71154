# Build-time include check of one target, run as `cmake -DRULES=<file>
# [-DSTAMP=<file>] -P CheckIncludes.cmake`. The rules file sets:
#   CHECK_NAME      the target, for the messages
#   CHECK_FILES     every source and header of the target (absolute paths)
#   CHECK_DIRS      the project folders whose headers it may include
#   CHECK_HEADERS   the library headers it may include
#   KNOWN_HEADERS   every library header that belongs to some layer
#   PROJECT_TOPS    the top folders of the project's own headers
#   SOURCE_DIR      the project's root
# A library header is a name or, ending in "/", a folder prefix. Includes of
# any form count: quoted or angled, with spaces around the `#`.
cmake_minimum_required(VERSION 3.25)
include(${RULES})

function(matches_any header patterns out)
  foreach(pattern IN LISTS patterns)
    if(pattern MATCHES "/$")
      string(FIND "${header}" "${pattern}" at)
      if(at EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    elseif(header STREQUAL pattern)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(problems)
foreach(file IN LISTS CHECK_FILES)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    if(quote STREQUAL "<")
      set(written "<${header}>")
    else()
      set(written "\"${header}\"")
    endif()
    string(REGEX REPLACE "/.*" "" top "${header}")
    if(quote STREQUAL "\"" OR top IN_LIST PROJECT_TOPS)
      get_filename_component(header_dir "${header}" DIRECTORY)
      if(NOT header_dir STREQUAL "" AND NOT header_dir IN_LIST CHECK_DIRS)
        list(APPEND problems "${shown}: ${CHECK_NAME} may not include ${written}")
      endif()
    else()
      matches_any("${header}" "${KNOWN_HEADERS}" known)
      matches_any("${header}" "${CHECK_HEADERS}" allowed)
      if(known AND NOT allowed)
        list(APPEND problems "${shown}: ${CHECK_NAME} may not include ${written}")
      endif()
    endif()
  endforeach()
endforeach()

# One line each, unwrapped, so that editors and tests can read them.
foreach(problem IN LISTS problems)
  message(NOTICE "${problem}")
endforeach()
if(problems)
  message(FATAL_ERROR "${CHECK_NAME} includes headers outside its layers (listed above)")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
