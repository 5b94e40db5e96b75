# Helpers shared by every module's CMakeLists.txt.

# The standard headers nearly every source includes, precompiled once per library for the
# thread-safety check.
set(TOMELET_CHECKED_HEADERS <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory>
  <mutex> <optional> <set> <string> <string_view> <unordered_map> <variant> <vector>)

# tomelet_module(NAME SOURCES ... [DEPS ...] [PKG ...] [CHECKED_HEADERS ...])
# One static library per folder; headers are included as "folder/file.h" from the source root.
# CHECKED_HEADERS: further headers its sources share, precompiled for the thread-safety check.
function(tomelet_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PKG;CHECKED_HEADERS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  if(TOMELET_THREAD_SAFETY)
    target_precompile_headers(${name} PRIVATE ${TOMELET_CHECKED_HEADERS} ${M_CHECKED_HEADERS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TOMELET_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  foreach(pkg IN LISTS M_PKG)
    string(MAKE_C_IDENTIFIER "PC_${pkg}" var)
    if(NOT TARGET PkgConfig::${var})
      pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
    endif()
    target_link_libraries(${name} PUBLIC PkgConfig::${var})
  endforeach()
endfunction()

# tomelet_test(NAME SOURCES ... DEPS ... [LABEL unit|web|net])
# A GoogleTest program registered with ctest under its label (unit by default). Each test of a `web`
# program runs on a virtual display of its own (tests/support/own_display.cpp).
function(tomelet_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} tomelet_test_support GTest::gtest GTest::gmock)
  if(T_LABEL STREQUAL "web")
    target_link_libraries(${name} PRIVATE tomelet_own_display)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${T_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()

# tomelet_require_program(NAME PACKAGE package)
# A program the build, a test, a benchmark or a script starts: found now, at configure time, or the
# configure stops naming the Debian package that holds it (scripts/install-deps installs each one).
# Its path is kept in TOMELET_PROGRAM_<NAME> (NAME as a C identifier).
function(tomelet_require_program name)
  cmake_parse_arguments(P "" "PACKAGE" "" ${ARGN})
  string(MAKE_C_IDENTIFIER "TOMELET_PROGRAM_${name}" var)
  find_program(${var} ${name})
  if(NOT ${var})
    message(FATAL_ERROR "The program `${name}` is missing: install the Debian package ${P_PACKAGE} "
                        "(scripts/install-deps installs everything the build and the tests need).")
  endif()
endfunction()
