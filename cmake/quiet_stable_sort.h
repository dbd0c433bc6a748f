// Read before anything else in every C++ file of a clang build (see the
// top-level CMakeLists.txt).
//
// libstdc++ 12's std::stable_sort asks std::get_temporary_buffer for its
// buffer, a function the same library marks deprecated since C++17. clang
// reports that deprecation inside the system header, at every stable_sort a
// program instantiates; g++ does not, and libstdc++ 13 turns it off around
// the call itself. This file does what libstdc++ 13 does: it reads the one
// header that makes the call with that one warning off, so that
// deprecations anywhere else are still reported.
#ifndef DRAVO_CMAKE_QUIET_STABLE_SORT_H_
#define DRAVO_CMAKE_QUIET_STABLE_SORT_H_

#include <version>

#if defined(__clang__) && defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 13
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <bits/stl_tempbuf.h>
#pragma clang diagnostic pop
#endif

#endif  // DRAVO_CMAKE_QUIET_STABLE_SORT_H_
