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
  set(root ${PROJECT_SOURCE_DIR}/tests/cpp/${name})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${root}/*.cpp)
  list(FILTER tests EXCLUDE REGEX "/tests/cpp/python/embedded/")
  foreach(test_source ${tests})
    file(RELATIVE_PATH relative ${root} ${test_source})
    string(REGEX REPLACE "\\.cpp$" "" stem ${relative})
    string(REPLACE "/" "_" stem ${stem})
    set(target test_${name}_${stem})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE velmora_${name} GTest::gtest GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/cpp)
    target_compile_definitions(${target} PRIVATE
      VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      VELMORA_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  endforeach()
endfunction()
