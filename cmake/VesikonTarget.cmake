# SPDX-License-Identifier: Apache-2.0
# Warnings stay private to each of our targets so that they never leak into
# consumers; QT_NO_CAST_FROM_ASCII catches implicit char* -> QString
# conversions, where Turkish text would silently lose its encoding.
function(vesikon_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                                                QT_NO_FOREACH)
endfunction()

# One GoogleTest executable per layer (GUI: with a QApplication); windows tests run on the offscreen
# platform so that they need no display.
function(vesikon_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vesikon_target_defaults(${name})
  if(ARG_GUI)
    set(_main vesikon_guitestmain)
  else()
    set(_main vesikon_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${_main} GTest::gtest GTest::gmock vesikon_testsupport)
  target_compile_definitions(${name} PRIVATE
    VESIKON_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VESIKON_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A library's headers are seen by its own sources and by the targets that
# link it, under its folder's name ("ocr/Words.h"), and by nothing else. Each
# library gets an include folder of its own in the build tree that holds one
# link to its source folder, so that a header of a layer the library does not
# link (a layer above it) fails to compile instead of tying the layers
# together unseen.
function(vesikon_library_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
