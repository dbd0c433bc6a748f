include(${CMAKE_CURRENT_LIST_DIR}/area_includes.cmake)

# dravo_test_code(<target>)
#
# The unit tests' own code is built without optimisation: it mostly calls the
# libraries, which keep theirs, and it compiles in under half the time (the
# largest share of a sanitized build's time goes to the tests).
function(dravo_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# dravo_precompiled_headers(<target> <kind>)
#
# Most files of the project include the same few standard headers, and every
# test includes GoogleTest's: with clang, whose sanitized build compiles every
# file of the tree for the tests, these are parsed once into a precompiled
# header that each file of the target loads instead of parsing them again.
# <kind> is LIBRARY (the areas' libraries, optimised) or TEST (the tests, built
# without optimisation): each kind has one precompiled header, made with the
# first target of that kind and reused by the others, since a precompiled
# header serves only files compiled with the same options. The list names
# system headers only, never a header of the project: a header that a file
# does not include itself is only ever extra, which changes no file's meaning,
# and a file added later gets the same header without any change here.
# -DDRAVO_PRECOMPILE_HEADERS=OFF turns it off (g++ builds go without it).
set(DRAVO_PRECOMPILED_STANDARD_HEADERS <algorithm> <array> <cstddef> <cstdint> <cstring>
    <expected> <map> <memory> <optional> <set> <span> <string> <string_view> <utility>
    <variant> <vector>)
function(dravo_precompiled_headers target kind)
  if(NOT DRAVO_PRECOMPILE_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  get_property(first GLOBAL PROPERTY DRAVO_PCH_${kind})
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
    return()
  endif()
  set(headers ${DRAVO_PRECOMPILED_STANDARD_HEADERS})
  if(kind STREQUAL "TEST")
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY DRAVO_PCH_${kind} ${target})
endfunction()

# dravo_unity_groups(<target> <source>...)
#
# With clang, a library's files are compiled a few at a time as one file (a
# unity build), so that the headers and the inline functions they share are
# compiled once per group instead of once per file. Files of one group share
# one translation unit, so two that define the same file-local name (in an
# anonymous namespace, or static) may not meet: each file's names defined at
# the start of a line (functions, variables, types, aliases, macros) are read
# here (a line holding a semicolon comes split in two, which the patterns
# allow for), and a file joins the first group that has room and none of its names.
# A file with a using-directive at namespace scope or an #undef goes alone,
# since it changes how the files after it read. The reading is deliberately
# broad (a public function's name counts too): a name read in excess only
# splits a group. Tests and tools are not grouped; g++ builds compile each
# file on its own, which keeps every file checked for its own includes.
# -DDRAVO_UNITY_BUILD=OFF turns it off.
set(DRAVO_UNITY_GROUP_SIZE 6)
function(dravo_unity_groups target)
  if(NOT DRAVO_UNITY_BUILD OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  set(definition "^([A-Za-z_][A-Za-z_0-9 ,<>*&:]*[^:A-Za-z_0-9])?([A-Za-z_][A-Za-z_0-9]*) *(\\(|\\[|=|\\{)")
  set(type_or_macro "^(struct|class|union|enum|enum class|#define) +([A-Za-z_][A-Za-z_0-9]*)")
  set(alias "^using +([A-Za-z_0-9:]*::)?([A-Za-z_][A-Za-z_0-9]*) *(=|;|$)")
  set(groups 0)
  foreach(f ${ARGN})
    file(STRINGS ${f} lines REGEX "^([A-Za-z_#]|using namespace)")
    set(names)
    set(alone FALSE)
    foreach(line ${lines})
      if(line MATCHES "^(using namespace|#undef)")
        set(alone TRUE)
      elseif(line MATCHES "^namespace")
      elseif(line MATCHES "${type_or_macro}")  # one match per test: `if` does not stop at
        list(APPEND names ${CMAKE_MATCH_2})     # the first true term, and a failed match
      elseif(line MATCHES "${alias}")          # clears CMAKE_MATCH_<n>
        list(APPEND names ${CMAKE_MATCH_2})
      elseif(line MATCHES "${definition}")
        list(APPEND names ${CMAKE_MATCH_2})
      endif()
    endforeach()
    set(chosen "")
    if(NOT alone AND groups GREATER 0)
      foreach(g RANGE 1 ${groups})
        if(group_${g}_closed)
          continue()
        endif()
        list(LENGTH group_${g}_files size)
        if(size GREATER_EQUAL DRAVO_UNITY_GROUP_SIZE)
          continue()
        endif()
        set(clash FALSE)
        foreach(n ${names})
          if(n IN_LIST group_${g}_names)
            set(clash TRUE)
            break()
          endif()
        endforeach()
        if(NOT clash)
          set(chosen ${g})
          break()
        endif()
      endforeach()
    endif()
    if(chosen STREQUAL "")
      math(EXPR groups "${groups} + 1")
      set(chosen ${groups})
      set(group_${chosen}_closed ${alone})
    endif()
    list(APPEND group_${chosen}_files ${f})
    list(APPEND group_${chosen}_names ${names})
    set_source_files_properties(${f} PROPERTIES UNITY_GROUP ${target}_${chosen})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# dravo_add_test_shards(<name> <test binary>)
#
# A test binary is one ctest test, or, for the areas named in
# DRAVO_TEST_SHARDS (<area>=<count>), that many: GoogleTest's own sharding
# gives each shard every <count>th test case, so every case still runs once,
# and ctest spreads the shards of a long test over the cores (and reports
# each as it ends) instead of running the whole binary alone at the end.
# `ctest -R <area>` runs all of an area's shards.
set(DRAVO_TEST_SHARDS locale=4 template=2 syntax_tree=2 formatter=2 catalog_compiler=2)
function(dravo_add_test_shards name binary)
  set(count 1)
  foreach(entry ${DRAVO_TEST_SHARDS})
    if(entry MATCHES "^${name}=([0-9]+)$")
      set(count ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(count EQUAL 1)
    add_test(NAME ${name} COMMAND ${binary} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    math(EXPR shown "${index} + 1")
    add_test(NAME ${name}_${shown}of${count} COMMAND ${binary}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name}_${shown}of${count} PROPERTIES
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}")
  endforeach()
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
    dravo_precompiled_headers(dravo_${area} LIBRARY)
    dravo_unity_groups(dravo_${area} ${lib_sources})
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
    dravo_precompiled_headers(dravo_${area}_test TEST)
    target_link_libraries(dravo_${area}_test PRIVATE dravo_${area} GTest::gtest GTest::gtest_main)
    dravo_add_test_shards(${area} dravo_${area}_test)
  endif()
endfunction()
