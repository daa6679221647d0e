# luvora_screen_test(<test name> <target> SOURCES ... DEPS ... [TIMEOUT s] [ENVIRONMENT ...])
# A program driven on a real X server, run once a locale, each on a virtual
# screen of its own with a window manager (tools/on_screen.sh, through
# xvfb-run), under the label "screen"; the pictures of every window it met
# are left in shots-<test name>.<locale>/ beside it. A missing tool or
# locale skips the run.
# LUVORA_TEST_PATIENCE, the one factor of every test's bounds, multiplies
# the bounds of the waits on the program and the tests' time limits here too.
set(LUVORA_SCREEN_PATIENCE ${LUVORA_TEST_PATIENCE})
function(luvora_screen_test name target)
  cmake_parse_arguments(arg "" "TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  luvora_time_limit()
  add_executable(${target} ${arg_SOURCES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ScreenDriver.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_link_libraries(${target} PRIVATE ${arg_DEPS} testing testsupport GTest::gtest_main Qt6::Widgets xcb)
  foreach(locale ru_RU.UTF-8 C.UTF-8)
    add_test(NAME ${name}.${locale}
             COMMAND ${PROJECT_SOURCE_DIR}/tools/on_screen.sh -o ${CMAKE_CURRENT_BINARY_DIR}/shots-${name}.${locale}
                     -l ${locale} -- $<TARGET_FILE:${target}>)
    # Each run has a virtual screen of its own (tools/on_screen.sh takes a
    # free display under a lock) and folders of its own, so runs go side by
    # side: two tests of one folder share neither their pictures (a run
    # starting clears them) nor their settings.
    set_tests_properties(${name}.${locale} PROPERTIES LABELS screen SKIP_RETURN_CODE 77)
    luvora_time_limit(${arg_TIMEOUT} ${name}.${locale})
    # Settings of its own (the program's store, the toolkit's), apart from
    # the user's and from the run beside it.
    # A failed road leaves the program's state to no later test of the same
    # program: they are skipped, not failed for it.
    set(environment "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config-${name}.${locale}"
        "SCREEN_PATIENCE=${LUVORA_SCREEN_PATIENCE}" "TEST_PATIENCE=${LUVORA_TEST_PATIENCE}" "GTEST_FAIL_FAST=1"
        ${arg_ENVIRONMENT})
    set_tests_properties(${name}.${locale} PROPERTIES ENVIRONMENT "${environment}")
  endforeach()
endfunction()
