# velmora_component(<name> [DEPENDS ...])
#   Declares the static library velmora_<name> from every .cpp file below
#   src/<name>/ (except src/python, which builds the module itself). Headers are
#   included as "<component>/<path>.hpp" from src/.
function(velmora_component name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(sources)
    add_library(velmora_${name} STATIC ${sources})
    target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(velmora_${name} INTERFACE)
    target_include_directories(velmora_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${name} INTERFACE ${ARG_DEPENDS})
  endif()
  velmora_component_tests(${name})
endfunction()

# velmora_test_settings(<target>)
#   What every test target shares: the test include folder, the checkout and
#   corpus locations, GoogleTest, and two build-time savings. In the optimised
#   configurations the test code itself is compiled at -O1: the engine's
#   libraries keep their -O3, and the test bodies (assertion macros, fixtures)
#   compile in half the time. GoogleTest and the standard headers come from
#   one precompiled header shared by every test (velmora_test_pch); configure
#   with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to check that each test file
#   includes what it uses.
function(velmora_test_settings target)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/cpp)
  target_compile_definitions(${target} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
endfunction()

# The target that owns the tests' precompiled header: an executable built
# with exactly the tests' settings, so that every test can reuse its header.
function(velmora_test_pch_target)
  if(TARGET velmora_test_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/velmora_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Owner of the tests' precompiled header.\n")
  endif()
  add_executable(velmora_test_pch ${source})
  velmora_test_settings(velmora_test_pch)
  target_precompile_headers(velmora_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <array> <cstdint> <expected> <functional> <map> <memory> <optional>
    <span> <string> <string_view> <tuple> <utility> <variant> <vector>)
endfunction()

# velmora_component_tests(<name>)
#   Every tests/cpp/<name>/**/*.cpp file becomes one GoogleTest executable
#   test_<name>_<path> (the path below tests/cpp/<name>, folders joined by
#   "_"), linked to velmora_<name> and registered with CTest. The folders
#   mirror the component's source folders; tests/cpp/python/embedded is built
#   by the module's own CMake. Tests find the checkout through
#   VELMORA_SOURCE_DIR and the shared corpus through VELMORA_SHARED_DIR.
function(velmora_component_tests name)
  if(NOT VELMORA_BUILD_TESTS)
    return()
  endif()
  velmora_test_pch_target()
  set(root ${PROJECT_SOURCE_DIR}/tests/cpp/${name})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${root}/*.cpp)
  list(FILTER tests EXCLUDE REGEX "/tests/cpp/python/embedded/")
  foreach(test_source ${tests})
    file(RELATIVE_PATH relative ${root} ${test_source})
    string(REGEX REPLACE "\\.cpp$" "" stem ${relative})
    string(REPLACE "/" "_" stem ${stem})
    set(target test_${name}_${stem})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE velmora_${name})
    velmora_test_settings(${target})
    target_precompile_headers(${target} REUSE_FROM velmora_test_pch)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  endforeach()
endfunction()
