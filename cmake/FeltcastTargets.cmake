# Helpers that keep every folder's CMakeLists short and alike.
#
# Source paths (regular expressions) left out of every target of this build
# tree: lets one folder be built and tested while a neighbour is mid-change.
set(FC_EXCLUDE_SOURCES "" CACHE STRING "Source path patterns not to build")

# fc_add_library(<name> [DIRECTORY <dir>] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#   A static library of every .cpp under DIRECTORY (default: the current
#   folder), excluding files under ui/ and tests. Include paths are rooted at
#   the project so headers are included as "platform/dispatch/queue.h".
function(fc_add_library name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "PUBLIC_DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*.cpp ${ARG_DIRECTORY}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE FC_EXCLUDE_SOURCES)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    # Headers only so far: the folder's code arrives with its subsystem.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

# fc_add_test_binary(<name> [DIRECTORY <dir>] DEPS ...
#                    [LOCKED_TESTS <regex> RESOURCE_LOCK <lock>...])
#   One GoogleTest binary of every *_test.cpp under DIRECTORY, registered with
#   ctest test by test. Discovery happens when ctest runs, not at build time.
#   Tests whose names match LOCKED_TESTS (they use a real port or a fixed path)
#   hold the ctest RESOURCE_LOCK, so they never run side by side.
function(fc_add_test_binary name)
  cmake_parse_arguments(ARG "" "DIRECTORY;LOCKED_TESTS" "DEPS;EXTRA_SOURCES;RESOURCE_LOCK" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*_test.cpp)
  foreach(pattern IN LISTS FC_EXCLUDE_SOURCES)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <chrono> <filesystem>)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
  # Tests keep their settings, logs and recordings in the build tree, never
  # in the operator's own XDG folders. Set after discovery, like the lock
  # below (a list value does not survive the discovery's PROPERTIES).
  set(test_home ${CMAKE_BINARY_DIR}/test-home)
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_script}
    "foreach(test_name IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test_name}\" PROPERTIES ENVIRONMENT "
    "\"XDG_CONFIG_HOME=${test_home}/config;XDG_STATE_HOME=${test_home}/state;XDG_DATA_HOME=${test_home}/data\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
  if(ARG_LOCKED_TESTS)
    # Discovered tests exist only at test time: ctest reads this script after
    # discovery to set the lock.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_resource_lock.cmake)
    file(WRITE ${script}
      "foreach(test_name IN LISTS ${name}_TESTS)\n"
      "  if(test_name MATCHES [=[${ARG_LOCKED_TESTS}]=])\n"
      "    set_tests_properties(\"\${test_name}\" PROPERTIES RESOURCE_LOCK \"${ARG_RESOURCE_LOCK}\")\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# The application's folders call into one another (a subsystem's services are
# used by its neighbours), so their static libraries link as one group.
function(fc_link_application_group)
  foreach(lib IN LISTS ARGN)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    foreach(other IN LISTS ARGN)
      if(NOT other STREQUAL lib AND TARGET ${other})
        target_link_libraries(${lib} PUBLIC ${other})
      endif()
    endforeach()
  endforeach()
endfunction()
