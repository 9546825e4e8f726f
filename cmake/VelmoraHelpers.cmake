# The standard headers nearly every source of the engine includes. With the
# record descriptions (json/record.hpp) and each component's own heavy headers
# they are compiled once per target into a precompiled header: parsing them
# is most of a source file's compile time, and the build must fit a two-core
# CI machine. Configure with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to check
# that each file includes what it uses.
set(VELMORA_COMMON_HEADERS
    <algorithm> <array> <cstdint> <expected> <functional> <map> <memory> <optional>
    <span> <string> <string_view> <tuple> <unordered_map> <utility> <variant> <vector>)

# velmora_precompile(<target> [<header below src/> ...])
#   Precompiles the common headers, json/record.hpp and the given headers for
#   the target's own sources.
function(velmora_precompile target)
  # A unity build already parses these headers once per batch of sources.
  if(CMAKE_UNITY_BUILD)
    return()
  endif()
  set(headers)
  foreach(header json/record.hpp ${ARGN})
    list(APPEND headers ${PROJECT_SOURCE_DIR}/src/${header})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${VELMORA_COMMON_HEADERS} ${headers})
endfunction()

# velmora_component(<name> [DEPENDS ...] [PRECOMPILE <header> ...])
#   Declares the static library velmora_<name> from every .cpp file below
#   src/<name>/ (except src/python, which builds the module itself). Headers are
#   included as "<component>/<path>.hpp" from src/. PRECOMPILE names the
#   component's most included heavy headers (paths below src/); its sources
#   and its tests share them precompiled.
function(velmora_component name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRECOMPILE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(sources)
    add_library(velmora_${name} STATIC ${sources})
    target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPENDS})
    velmora_precompile(velmora_${name} ${ARG_PRECOMPILE})
  else()
    add_library(velmora_${name} INTERFACE)
    target_include_directories(velmora_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${name} INTERFACE ${ARG_DEPENDS})
  endif()
  velmora_component_tests(${name} ${ARG_PRECOMPILE})
endfunction()

# velmora_test_settings(<target>)
#   What every test target shares: the test include folder, the checkout and
#   corpus locations, GoogleTest, and two build-time savings. In the optimised
#   configurations the test code itself is compiled without optimisation: the
#   engine's libraries keep their -O3, where the tests spend their time, and
#   the test bodies (assertion macros, fixtures) take 28% less CPU time to
#   compile than at -O1, itself about half of -O3. GoogleTest, the common
#   headers and the component's heavy headers come from one precompiled header
#   shared by the component's tests.
function(velmora_test_settings target)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/cpp)
  target_compile_definitions(${target} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
endfunction()

function(velmora_component_tests name)
  if(NOT VELMORA_BUILD_TESTS)
    return()
  endif()
  set(root ${PROJECT_SOURCE_DIR}/tests/cpp/${name})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${root}/*.cpp)
  list(FILTER tests EXCLUDE REGEX "/tests/cpp/python/embedded/")
  if(NOT tests)
    return()
  endif()
  # One executable per component: linking is most of what a test file costs
  # beyond its compilation, above all under the sanitizers. ctest runs it as
  # a few GoogleTest shards, each a process running its share of the cases:
  # a process per case would pay the program's start and the leak check at
  # its exit (about a second under the sanitizers) over a thousand times.
  # Every test program counts its heap use through the allocation functions
  # of heap_count.cpp.
  set(target test_${name})
  add_executable(${target} ${tests} ${PROJECT_SOURCE_DIR}/tests/cpp/heap_count.cpp)
  target_link_libraries(${target} PRIVATE velmora_${name})
  velmora_test_settings(${target})
  velmora_precompile(${target} ${ARGN})
  if(NOT CMAKE_UNITY_BUILD)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  endif()
  set(shards 4)
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}_${shard} COMMAND ${target})
    set_tests_properties(${target}_${shard} PROPERTIES ENVIRONMENT
                         "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
