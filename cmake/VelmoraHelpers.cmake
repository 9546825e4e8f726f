# velmora_component(<name> SOURCES ... [DEPENDS ...] [PACKAGES ...])
#   Declares the static library velmora_<name> built from SOURCES, with the
#   folder src/ on its include path (headers are included as
#   "<component>/<file>.hpp") and linked to the targets in DEPENDS.
function(velmora_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(velmora_${name} STATIC ${ARG_SOURCES})
  target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# velmora_test(<name> SOURCES ... DEPENDS ...)
#   Declares a GoogleTest executable test_<name> registered with CTest. Tests
#   find fixtures through the VELMORA_SOURCE_DIR definition (the checkout) and
#   VELMORA_SHARED_DIR (the shared corpus beside it).
function(velmora_test name)
  if(NOT VELMORA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
