# Test programs: GoogleTest built with the cross compiler, each program one ctest test run
# under Wine through tools/wine-run (the test run's own Wine environment and display).
set(GTEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(WINE_RUN ${PROJECT_SOURCE_DIR}/tools/wine-run)

# One precompiled header for every test program: GoogleTest and windows.h are a good part of
# what each test source compiles. It is built once, with the test programs' own settings, and
# every wine_test program reuses it.
file(WRITE ${PROJECT_BINARY_DIR}/test_pch/test_pch.cpp "// The precompiled header's own object.\n")
add_library(test_pch STATIC ${PROJECT_BINARY_DIR}/test_pch/test_pch.cpp)
target_link_libraries(test_pch PRIVATE project_options gtest)
target_compile_definitions(test_pch PRIVATE
  TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
target_precompile_headers(test_pch PRIVATE <gtest/gtest.h> <windows.h> <string> <vector>)
# GCC 12 warns of a memcpy out of bounds (or reading past its source) inside MinGW's wchar.h wherever a std::wstring is made
# from a short literal; it keeps quiet about system headers, but not about those it reads from a
# precompiled header. Test code only.
set(TEST_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
target_compile_options(test_pch PRIVATE ${TEST_PCH_OPTIONS})

#   wine_test(name SOURCES ... LIBS ... [LOCKS lock...] [LABELS ...] [TIMEOUT s] [DEPENDS target...])
# LOCKS names shared state of the Wine environment (the user's profile folders, a window
# display) that cases of two programs must not touch at the same time.
function(wine_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LOCKS;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${T_LIBS} gtest gtest_main)
  target_precompile_headers(${name} REUSE_FROM test_pch)
  target_compile_options(${name} PRIVATE ${TEST_PCH_OPTIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${WINE_RUN} $<TARGET_FILE:${name}> --gtest_brief=1)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
endfunction()
