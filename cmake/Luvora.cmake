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
set(LUVORA_QUIET_TEST_TIME_LIMIT 600)
math(EXPR LUVORA_TEST_TIME_LIMIT "${LUVORA_QUIET_TEST_TIME_LIMIT} * ${LUVORA_TEST_PATIENCE}")
math(EXPR LUVORA_DISCOVERY_TIME_LIMIT "30 * ${LUVORA_TEST_PATIENCE}")

# luvora_time_limit(): gives each test of the current folder that has no
# time limit of its own the common one, once the folder's list is read to its
# end (so that a limit set after add_test stays), and the patience in its
# environment, for the bounds of its own waits.
# luvora_time_limit(<seconds> <test>...): the tests' own limit, <seconds> on a
# quiet machine times the patience.
# A limit set any other way (a plain TIMEOUT) stays the same on a busy
# machine, which a slow test then passes: the configuration fails naming it,
# and so it does for a folder with tests that never calls this.
function(luvora_time_limit)
  if(ARGC GREATER 0)
    _luvora_give_time_limit(${ARGN})
  endif()
  cmake_language(DEFER GET_CALL luvora_time_limit call)
  if(NOT call)
    cmake_language(DEFER ID luvora_time_limit CALL _luvora_time_limit_now)
  endif()
endfunction()
function(_luvora_give_time_limit seconds)
  math(EXPR limit "${seconds} * ${LUVORA_TEST_PATIENCE}")
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${limit} LUVORA_QUIET_TIME_LIMIT ${seconds})
endfunction()
function(_luvora_time_limit_now)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    get_test_property(${test} LUVORA_QUIET_TIME_LIMIT quiet)
    if(NOT timeout)
      _luvora_give_time_limit(${LUVORA_QUIET_TEST_TIME_LIMIT} ${test})
    elseif(NOT quiet)
      message(SEND_ERROR "${test} has a time limit of ${timeout} s set without luvora_time_limit(<seconds on a "
                         "quiet machine> ${test}), which makes it grow with LUVORA_TEST_PATIENCE")
    else()
      math(EXPR limit "${quiet} * ${LUVORA_TEST_PATIENCE}")
      if(NOT timeout EQUAL limit)
        message(SEND_ERROR "${test} has a time limit of ${timeout} s set over its luvora_time_limit(${quiet}), "
                           "which does not grow with LUVORA_TEST_PATIENCE")
      endif()
    endif()
    get_test_property(${test} ENVIRONMENT environment)
    if(NOT environment MATCHES "(^|;)TEST_PATIENCE=")
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT TEST_PATIENCE=${LUVORA_TEST_PATIENCE})
    endif()
  endforeach()
  set_property(DIRECTORY PROPERTY LUVORA_TIME_LIMITS_GIVEN TRUE)
endfunction()
# Once every folder is read: a folder with tests that never called
# luvora_time_limit() had its tests' limits checked by nothing.
function(_luvora_time_limits_everywhere)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(tests DIRECTORY ${folder} PROPERTY TESTS)
    get_property(given DIRECTORY ${folder} PROPERTY LUVORA_TIME_LIMITS_GIVEN)
    if(tests AND NOT given)
      message(SEND_ERROR "${folder} has tests but calls no luvora_time_limit(), "
                         "so their time limits may not grow with LUVORA_TEST_PATIENCE")
    endif()
  endwhile()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _luvora_time_limits_everywhere)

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
