// Read before anything else in every C++ file (see the top-level
// CMakeLists.txt): two warnings that the compilers of Debian 12 report inside
// the standard library's own headers, for code that is correct, are turned
// off for the one header each comes from, as the library's next release does.
// Everywhere else both warnings still stand.
#ifndef DRAVO_CMAKE_SYSTEM_HEADER_WARNINGS_H_
#define DRAVO_CMAKE_SYSTEM_HEADER_WARNINGS_H_

#include <version>

// libstdc++ 12's std::stable_sort asks std::get_temporary_buffer for its
// buffer, a function the same library marks deprecated since C++17. clang
// reports the deprecation at every stable_sort a program instantiates; g++
// does not, and libstdc++ 13 turns it off around the call.
#if defined(__clang__) && defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 13
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <bits/stl_tempbuf.h>
#pragma clang diagnostic pop
#endif

// g++ 12 reports a copy of any length, overlapping itself, in
// char_traits::copy wherever it inlines `"text" + std::string(...)` (the
// string's insert at its front): a false report, which later releases of g++ no longer make.
#if !defined(__clang__) && defined(__GNUC__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <bits/char_traits.h>
#pragma GCC diagnostic pop
#endif

#endif  // DRAVO_CMAKE_SYSTEM_HEADER_WARNINGS_H_
