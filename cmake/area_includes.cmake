# dravo_check_area_includes(<src root> <area>...)
#
# Fails when a file under src/<area>/ includes a header of an area named after
# it. The areas come lowest first, the order of the top-level CMakeLists.txt:
# an area may include its own headers and those of the areas before it, never
# those of an area that builds on it.
#
# Runs at configure time and as the ctest test "area_includes", which catches
# an include added since the last configure:
#   cmake -DSRC=<src root> -DAREAS=common,fluent,... -P cmake/area_includes.cmake
function(dravo_check_area_includes src_root)
  set(areas ${ARGN})
  set(include_line "^[ \t]*#[ \t]*include[ \t]*\"([a-z0-9_]+)/")
  set(violations)
  foreach(area ${areas})
    list(FIND areas ${area} rank)
    file(GLOB_RECURSE files ${src_root}/${area}/*.h ${src_root}/${area}/*.cc)
    foreach(f ${files})
      file(STRINGS ${f} lines REGEX "${include_line}")
      foreach(line ${lines})
        string(REGEX MATCH "${include_line}" _ "${line}")
        list(FIND areas "${CMAKE_MATCH_1}" included_rank)
        if(included_rank GREATER rank)
          file(RELATIVE_PATH path ${src_root} ${f})
          list(APPEND violations "  src/${path}: ${line} (${CMAKE_MATCH_1} builds on ${area})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(violations)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "An area includes a header of an area above it:\n${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  string(REPLACE "," ";" areas "${AREAS}")
  dravo_check_area_includes(${SRC} ${areas})
endif()
