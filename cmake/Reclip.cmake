# Shared compile options and the layered library helper.

add_library(reclip_options INTERFACE)
target_compile_options(reclip_options INTERFACE -Wall -Wextra -Wpedantic)
if(RECLIP_WERROR)
  target_compile_options(reclip_options INTERFACE -Werror)
endif()
target_include_directories(reclip_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(reclip_options INTERFACE
  RECLIP_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
if(RECLIP_SANITIZE)
  target_compile_options(reclip_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(reclip_options INTERFACE -fsanitize=address,undefined)
endif()
# Coverage for libFuzzer in every library the fuzz targets reach.
if(RECLIP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "RECLIP_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  target_compile_options(reclip_options INTERFACE -fsanitize=fuzzer-no-link)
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

# The library headers each layer may include: a name, or a folder ending in
# "/". A library header belongs to the layers that list it and to no other.
set(RECLIP_HEADERS_foundation nlohmann/)
set(RECLIP_HEADERS_coredata sqlite3.h)
set(RECLIP_HEADERS_media libavcodec/ libavformat/ libavutil/ libswscale/ mpv/ png.h turbojpeg.h)
set(RECLIP_HEADERS_net curl/)
set(RECLIP_HEADERS_ui cairo.h librsvg/ rlottie.h)
set(RECLIP_HEADERS_render cairo.h glib-object.h pango/)
set(RECLIP_HEADERS_desktop SDL.h SDL2/)
# Test programs, the loopback server and its helpers, benchmarks (whose
# references read SQLite and open a bare SDL window directly).
set(RECLIP_HEADERS_tests gtest/ gmock/ sanitizer/)
set(RECLIP_HEADERS_test_support gtest/ gmock/ openssl/ httplib.h sqlite3.h)
set(RECLIP_HEADERS_bench benchmark/ sqlite3.h SDL.h)
set(RECLIP_KNOWN_HEADERS)
foreach(owner IN ITEMS foundation coredata media net ui render desktop tests test_support bench)
  list(APPEND RECLIP_KNOWN_HEADERS ${RECLIP_HEADERS_${owner}})
endforeach()
list(REMOVE_DUPLICATES RECLIP_KNOWN_HEADERS)
set(RECLIP_PROJECT_TOPS platform store retrieval screens app tests bench)

# Writes the rules of one include check (see CheckIncludes.cmake) to `rules`.
function(reclip_write_include_rules rules name files dirs headers)
  file(CONFIGURE OUTPUT ${rules} CONTENT "set(CHECK_NAME [==[${name}]==])
set(CHECK_FILES [==[${files}]==])
set(CHECK_DIRS [==[${dirs}]==])
set(CHECK_HEADERS [==[${headers}]==])
set(KNOWN_HEADERS [==[${RECLIP_KNOWN_HEADERS}]==])
set(PROJECT_TOPS [==[${RECLIP_PROJECT_TOPS}]==])
set(SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])
")
endfunction()

# Checks at build time, before `target` compiles, that its sources and the
# headers beside them include project headers only from `own_dirs` and the
# folders of the project libraries it links, and library headers only from
# `headers` and those of the layers it links directly.
# reclip_check_includes(<target> [DIRS ...] [HEADERS ...] [LAYERS ...])
function(reclip_check_includes target)
  cmake_parse_arguments(ARG "" "" "DIRS;HEADERS;LAYERS" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files)
  set(dirs ${ARG_DIRS})
  foreach(source IN LISTS sources)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR ${source_dir})
    get_filename_component(folder "${source}" DIRECTORY)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    list(APPEND files ${source} ${headers})
    list(APPEND dirs ${relative})
  endforeach()
  set(allowed_headers ${ARG_HEADERS})
  foreach(layer IN LISTS ARG_LAYERS)
    reclip_layer_dir(${layer} layer_dir)
    list(APPEND dirs ${layer_dir})
    list(APPEND allowed_headers ${RECLIP_HEADERS_${layer}})
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(REMOVE_DUPLICATES dirs)
  set(rules ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes.cmake)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes.checked)
  reclip_write_include_rules(${rules} ${target} "${files}" "${dirs}" "${allowed_headers}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${files} ${rules} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${target}" VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# The layers (by name) among `libraries`.
function(reclip_layers_among libraries out)
  set(layers)
  foreach(lib IN LISTS libraries)
    string(REGEX REPLACE "^reclip_" "" layer "${lib}")
    foreach(entry IN LISTS RECLIP_LAYER_DIRS)
      if(entry MATCHES "^${layer}=")
        list(APPEND layers ${layer})
      endif()
    endforeach()
  endforeach()
  set(${out} ${layers} PARENT_SCOPE)
endfunction()

# Any other target (the app, a test program or its support, a benchmark): it
# may include the headers of every project library it links, directly or
# not, and the library headers of the layers it links directly, besides
# `HEADERS`.
# reclip_check_program_includes(<target> LIBS ... [DIRS ...] [HEADERS ...])
function(reclip_check_program_includes target)
  cmake_parse_arguments(ARG "" "" "LIBS;DIRS;HEADERS" ${ARGN})
  set(headers ${ARG_HEADERS})
  reclip_layers_among("${ARG_LIBS}" direct)
  foreach(layer IN LISTS direct)
    list(APPEND headers ${RECLIP_HEADERS_${layer}})
  endforeach()
  reclip_libraries_with_their_links("${ARG_LIBS}" libraries)
  reclip_layers_among("${libraries}" layers)
  set(dirs ${ARG_DIRS})
  # A test support library's own folder comes with it.
  foreach(library IN LISTS libraries)
    get_target_property(library_dir ${library} SOURCE_DIR)
    file(RELATIVE_PATH library_dir ${PROJECT_SOURCE_DIR} ${library_dir})
    if(library_dir MATCHES "^tests/")
      list(APPEND dirs ${library_dir})
    endif()
  endforeach()
  foreach(layer IN LISTS layers)
    reclip_layer_dir(${layer} layer_dir)
    list(APPEND dirs ${layer_dir})
  endforeach()
  reclip_check_includes(${target} DIRS ${dirs} HEADERS ${headers})
endfunction()

# reclip_library(<layer> SOURCES ... [LAYERS ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# builds the static library reclip_<layer> and states which layers it stands on.
function(reclip_library layer)
  cmake_parse_arguments(ARG "" "" "SOURCES;LAYERS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(reclip_${layer} STATIC ${ARG_SOURCES})
  reclip_check_includes(reclip_${layer} LAYERS ${ARG_LAYERS} HEADERS ${RECLIP_HEADERS_${layer}})
  set(layer_targets)
  foreach(dep IN LISTS ARG_LAYERS)
    list(APPEND layer_targets reclip_${dep})
  endforeach()
  target_link_libraries(reclip_${layer}
    PUBLIC reclip_options ${layer_targets} ${ARG_PUBLIC_LIBS}
    PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# The project libraries among `roots` and those they link, directly or not.
function(reclip_libraries_with_their_links roots out)
  set(_libraries)
  reclip_add_with_links("${roots}" _libraries)
  set(${out} ${_libraries} PARENT_SCOPE)
endfunction()

# Adds to the list named `_found` each project library among `_candidates`
# that it lacks, and then the ones that library links.
function(reclip_add_with_links _candidates _found)
  set(_all ${${_found}})
  foreach(_lib IN LISTS _candidates)
    if(_lib MATCHES "^reclip_" AND TARGET ${_lib} AND NOT _lib IN_LIST _all)
      list(APPEND _all ${_lib})
      get_target_property(_links ${_lib} INTERFACE_LINK_LIBRARIES)
      if(_links)
        reclip_add_with_links("${_links}" _all)
      endif()
    endif()
  endforeach()
  set(${_found} ${_all} PARENT_SCOPE)
endfunction()

# reclip_test(<name> SOURCES ... LIBS ...): one test program, each case its own CTest test.
# The program also links the case reset of every layer it uses, so that it can
# run all its cases in one process.
function(reclip_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE reclip_options ${ARG_LIBS} GTest::gtest GTest::gmock)
  reclip_libraries_with_their_links("${ARG_LIBS}" libraries)
  foreach(lib IN LISTS libraries)
    string(REGEX REPLACE "^reclip_" "reclip_case_reset_" reset ${lib})
    if(TARGET ${reset})
      target_link_libraries(${name} PRIVATE ${reset})
    endif()
  endforeach()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 120)
endfunction()

# Gives every target under `dir` that has no include check yet the check of
# a program (run once at the end of the top-level CMakeLists.txt).
function(reclip_check_every_target dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR TARGET ${target}_includes)
      continue()
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${dir})
    set(dirs)
    set(headers)
    if(relative MATCHES "^tests/support")
      set(dirs tests/support)
      set(headers ${RECLIP_HEADERS_test_support})
    elseif(relative MATCHES "^tests/")
      set(dirs tests/support)
      set(headers ${RECLIP_HEADERS_tests})
    elseif(relative MATCHES "^bench")
      set(dirs bench/support)
      set(headers ${RECLIP_HEADERS_bench})
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      set(links)
    endif()
    reclip_check_program_includes(${target} LIBS ${links} DIRS ${dirs} HEADERS ${headers})
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    reclip_check_every_target(${subdirectory})
  endforeach()
endfunction()
