include(${CMAKE_CURRENT_LIST_DIR}/area_includes.cmake)

# dravo_test_code(<target>)
#
# The unit tests' own code is built without optimisation: it mostly calls the
# libraries, which keep theirs, and it compiles in under half the time (the
# largest share of a sanitized build's time goes to the tests).
function(dravo_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# dravo_area(<area> [DEPS <area>...] [LIBS <target>...])
#
# Builds the static library dravo_<area> from every src/<area>/*.cc that is not
# a test (*_test.cc) or fuzz target (*_fuzz.cc), and, when tests are enabled,
# one GoogleTest binary dravo_<area>_test from the *_test.cc files beside it.
# Headers are included as "<area>/<file>.h" from the src/ root.
#
# The area must be listed in DRAVO_AREAS_IN_ORDER (set by the top-level
# CMakeLists.txt, lowest first), and each of its DEPS must come before it
# there: an area never links a library of an area that builds on it.
function(dravo_area area)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  list(FIND DRAVO_AREAS_IN_ORDER ${area} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "area ${area} is missing from the area list of the top-level CMakeLists.txt")
  endif()
  foreach(d ${ARG_DEPS})
    list(FIND DRAVO_AREAS_IN_ORDER ${d} dep_rank)
    if(dep_rank LESS 0 OR dep_rank GREATER_EQUAL rank)
      message(FATAL_ERROR "area ${area} may not depend on ${d}: only areas listed before it "
                          "in the top-level CMakeLists.txt")
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  set(lib_sources)
  set(test_sources)
  foreach(f ${sources})
    if(f MATCHES "_test\\.cc$")
      list(APPEND test_sources ${f})
    elseif(NOT f MATCHES "_fuzz\\.cc$")
      list(APPEND lib_sources ${f})
    endif()
  endforeach()
  set(deps)
  foreach(d ${ARG_DEPS})
    list(APPEND deps dravo_${d})
  endforeach()
  if(lib_sources)
    add_library(dravo_${area} STATIC ${lib_sources})
    target_include_directories(dravo_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(dravo_${area} PUBLIC ${deps} ${ARG_LIBS})
  else()
    add_library(dravo_${area} INTERFACE)
    target_include_directories(dravo_${area} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(dravo_${area} INTERFACE ${deps} ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY DRAVO_AREAS dravo_${area})
  if(DRAVO_BUILD_TESTS AND test_sources)
    add_executable(dravo_${area}_test ${test_sources})
    dravo_test_code(dravo_${area}_test)
    target_link_libraries(dravo_${area}_test PRIVATE dravo_${area} GTest::gtest GTest::gtest_main)
    add_test(NAME ${area} COMMAND dravo_${area}_test
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()
