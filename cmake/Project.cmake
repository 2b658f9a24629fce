# Compile settings shared by every target of the project (not by GoogleTest itself).
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_definitions(project_options INTERFACE
  UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Werror -Wno-cast-function-type -Wno-missing-field-initializers)
# Static runtime: each program runs on a plain Windows machine without MinGW's DLLs.
target_link_options(project_options INTERFACE -static -static-libgcc -static-libstdc++)

# A Windows program with a Unicode entry point (wWinMain or wmain).
#   project_program(name WINDOWS|CONSOLE SOURCES ... LIBS ...)
function(project_program name kind)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${P_LIBS})
  # Marked as aware of shared Remote Desktop servers: there an unaware program is given a
  # Windows folder of the user's own, and the updater's lock and protected folders live there.
  target_link_options(${name} PRIVATE -municode -Wl,--tsaware)
  if(kind STREQUAL "WINDOWS")
    target_link_options(${name} PRIVATE -mwindows)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# A stand-in of an outside product or a test helper program; lands in bin/standins.
function(standin_program name kind)
  project_program(${name} ${kind} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/standins)
endfunction()
