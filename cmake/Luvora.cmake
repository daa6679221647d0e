# One static library per folder, made of every source in it, so that a new
# unit needs no edit here.
function(luvora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A busy CI machine raises the bounds of the tests' waits on events by this
# factor (TEST_PATIENCE in their environment).
set(LUVORA_TEST_PATIENCE 1 CACHE STRING "A factor, a whole number, for the tests' bounds of waits")

# Every test has a time limit, so that one that hangs fails on its own and
# the rest of the run goes on: ten minutes, many times the slowest test's
# own, and half a minute to list a program's cases, times the patience.
math(EXPR LUVORA_TEST_TIME_LIMIT "600 * ${LUVORA_TEST_PATIENCE}")
math(EXPR LUVORA_DISCOVERY_TIME_LIMIT "30 * ${LUVORA_TEST_PATIENCE}")

# Gives each test of the current folder that has no time limit of its own
# the common one, once the folder's list is read to its end (so that a limit
# set after add_test stays).
function(luvora_time_limit)
  cmake_language(DEFER GET_CALL luvora_time_limit call)
  if(NOT call)
    cmake_language(DEFER ID luvora_time_limit CALL _luvora_time_limit_now)
  endif()
endfunction()
function(_luvora_time_limit_now)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${LUVORA_TEST_TIME_LIMIT})
    endif()
  endforeach()
endfunction()

# One test program per tests/ folder; every test case is its own CTest test so
# that ctest -j runs them in parallel, labelled with its program's name so
# that ctest -L picks a program's cases whatever their names.
function(luvora_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${LUVORA_DISCOVERY_TIME_LIMIT}
                       PROPERTIES TIMEOUT ${LUVORA_TEST_TIME_LIMIT})
  luvora_time_limit()
  # The environment and the label come from a script that ctest reads after
  # the discovered tests: gtest_discover_tests splits a list handed to its
  # PROPERTIES, so an ENVIRONMENT list there keeps only its first variable.
  set(environment "QT_QPA_PLATFORM=offscreen;LUVORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};LUVORA_BINARY_DIR=${PROJECT_BINARY_DIR};TEST_PATIENCE=${LUVORA_TEST_PATIENCE}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${script}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==] LABELS ${name})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
