# Shared compile options and the layered library helper.

add_library(reclip_options INTERFACE)
target_compile_options(reclip_options INTERFACE -Wall -Wextra -Wpedantic)
target_include_directories(reclip_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(reclip_options INTERFACE
  RECLIP_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
if(RECLIP_SANITIZE)
  target_compile_options(reclip_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(reclip_options INTERFACE -fsanitize=address,undefined)
endif()

# The folders a layer's includes may name, by layer name.
set(RECLIP_LAYER_DIRS
  foundation=platform/foundation dispatch=platform/dispatch net=platform/net
  coredata=platform/coredata media=platform/media ui=platform/ui
  render=platform/render desktop=platform/desktop cloud=platform/cloud
  store=store retrieval=retrieval screens=screens)

function(reclip_layer_dir layer out)
  foreach(entry IN LISTS RECLIP_LAYER_DIRS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 dir)
    if(name STREQUAL layer)
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "Unknown layer '${layer}'")
endfunction()

# Fails the configure step when a file of `layer` includes a project header
# from a layer outside `allowed`.
function(reclip_check_includes layer allowed)
  reclip_layer_dir(${layer} own_dir)
  set(allowed_dirs ${own_dir})
  foreach(dep IN LISTS allowed)
    reclip_layer_dir(${dep} dep_dir)
    list(APPEND allowed_dirs ${dep_dir})
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${own_dir}/*.h ${PROJECT_SOURCE_DIR}/${own_dir}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      get_filename_component(header_dir "${header}" DIRECTORY)
      if(header_dir STREQUAL "")
        continue()
      endif()
      if(NOT header_dir IN_LIST allowed_dirs)
        message(FATAL_ERROR "${file}: the ${layer} layer may not include \"${header}\"")
      endif()
    endforeach()
  endforeach()
endfunction()

# reclip_library(<layer> SOURCES ... [LAYERS ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# builds the static library reclip_<layer> and states which layers it stands on.
function(reclip_library layer)
  cmake_parse_arguments(ARG "" "" "SOURCES;LAYERS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  reclip_check_includes(${layer} "${ARG_LAYERS}")
  add_library(reclip_${layer} STATIC ${ARG_SOURCES})
  set(layer_targets)
  foreach(dep IN LISTS ARG_LAYERS)
    list(APPEND layer_targets reclip_${dep})
  endforeach()
  target_link_libraries(reclip_${layer}
    PUBLIC reclip_options ${layer_targets} ${ARG_PUBLIC_LIBS}
    PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# Adds to `out` the project libraries that `target` links, directly or not.
function(reclip_linked_libraries target out)
  set(found ${${out}})
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(link MATCHES "^reclip_" AND TARGET ${link} AND NOT link IN_LIST found)
      list(APPEND found ${link})
      reclip_linked_libraries(${link} found)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# reclip_test(<name> SOURCES ... LIBS ...): one test program, each case its own CTest test.
# The program also links the case reset of every layer it uses, so that it can
# run all its cases in one process.
function(reclip_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE reclip_options ${ARG_LIBS} GTest::gtest GTest::gmock)
  set(libraries)
  foreach(lib IN LISTS ARG_LIBS)
    if(TARGET ${lib})
      list(APPEND libraries ${lib})
      reclip_linked_libraries(${lib} libraries)
    endif()
  endforeach()
  foreach(lib IN LISTS libraries)
    string(REGEX REPLACE "^reclip_" "reclip_case_reset_" reset ${lib})
    if(TARGET ${reset})
      target_link_libraries(${name} PRIVATE ${reset})
    endif()
  endforeach()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 120)
endfunction()
