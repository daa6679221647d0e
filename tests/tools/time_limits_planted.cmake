# A project whose tests have their time limits given every way, for the
# configuration's check of them: a limit that does not grow with the
# patience fails the configuration, naming the test or its folder.
# TimeLimitsTest copies it into the build as a CMakeLists.txt and configures it.
cmake_minimum_required(VERSION 3.25)
project(planted NONE)
include(${LUVORA_CMAKE_DIR}/Luvora.cmake)
enable_testing()
file(WRITE ${CMAKE_CURRENT_SOURCE_DIR}/checked/CMakeLists.txt [=[
add_test(NAME GivenLimit COMMAND true)
luvora_time_limit(100 GivenLimit)
add_test(NAME CommonLimit COMMAND true)
add_test(NAME FixedLimit COMMAND true)
set_tests_properties(FixedLimit PROPERTIES TIMEOUT 100)
add_test(NAME LimitSetOver COMMAND true)
luvora_time_limit(100 LimitSetOver)
set_tests_properties(LimitSetOver PROPERTIES TIMEOUT 150)
luvora_time_limit()
]=])
file(WRITE ${CMAKE_CURRENT_SOURCE_DIR}/unchecked/CMakeLists.txt [=[
add_test(NAME Unchecked COMMAND true)
set_tests_properties(Unchecked PROPERTIES TIMEOUT 100)
]=])
add_subdirectory(checked)
add_subdirectory(unchecked)
